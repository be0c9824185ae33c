// The user's folders (XDG base and user directories) and small file-system helpers. All paths
// are UTF-8 without a trailing slash.
#pragma once

#include <string>

namespace mervane {

std::string HomeFolder();
std::string ConfigHomeFolder();  // $XDG_CONFIG_HOME, else ~/.config
std::string DataHomeFolder();    // $XDG_DATA_HOME, else ~/.local/share
std::string TempFolder();        // $TMPDIR, else /tmp

// XDG user folders from user-dirs.dirs, falling back to ~/Documents, ~/Videos, ~/Pictures;
// created when missing.
std::string DocumentsFolder();
std::string VideosFolder();
std::string PicturesFolder();

// Folder of the running executable.
std::string ExecutableFolder();

// Creates the folder and its missing parents; true when it exists afterwards.
bool MakeFolders(const std::string& path);
bool PathExists(const std::string& path);

}  // namespace mervane
