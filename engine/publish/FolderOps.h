// Clean-up of an output folder and copying of template files. Both work through descriptors of
// the folders they were given and never follow a symbolic link: a link found inside is an entry
// like a file (removed by the clean-up, skipped by the copy), so neither ever reaches outside.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace mervane {

// Removes from folder (UTF-8) every file whose name equals none of keep (ignoring case), at any
// depth; a subfolder whose name does not start with "." is cleaned the same way and then removed
// when it became empty. Does nothing for a path shorter than 10 characters.
void DeleteFolderContentsExcept(const std::string& folder,
                                std::span<const std::u16string_view> keep);
void DeleteFolderContentsExcept(const std::string& folder,
                                std::initializer_list<std::u16string_view> keep);

// Copies every regular file directly in source whose name equals none of skip (ignoring case)
// into destination under the same name, replacing what is there. Subfolders and links in source
// are not copied; a link in destination under a copied name is replaced, never written through.
// False when a file could not be copied (the others still are).
bool CopyFilesExcept(const std::string& source, const std::string& destination,
                     std::span<const std::u16string_view> skip);
bool CopyFilesExcept(const std::string& source, const std::string& destination,
                     std::initializer_list<std::u16string_view> skip);

// Writes bytes as the file name in the folder dirFd, replacing a file or link of that name
// without following the link. False when it could not be written completely.
bool WriteFileInFolder(int dirFd, const std::string& name, std::span<const uint8_t> bytes);

}  // namespace mervane
