// Turning a conversion's output folder into a small web site: the chosen template's files, the
// poster, the advertisement and index.html with its placeholders filled in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "mervane/Records.h"

namespace mervane {

// Makes the page in folder (UTF-16, absolute) from g_TaskInfo and its template, in this order:
// clean the folder of everything but the videos and poster.png; copy the template's files; make
// poster.png from the poster picture unless there is one; copy the advertisement files and make
// ad/logo.png when the task has an advertisement and the template shows one; fill in index.html
// (UTF-8). Returns a MervanePublishResult; what failed is logged.
int32_t GeneratePage(std::u16string_view folder);

// Loads the picture at source, stretches it over exactly width x height pixels (bicubic; the
// aspect ratio is not kept; transparent parts over black) and writes it as an opaque PNG at
// destination, replacing a file or link of that name without following it. False when the
// picture does not load, the size is not allowed or the file cannot be written.
bool SaveScaledPng(const std::string& source, const std::string& destination, int32_t width,
                   int32_t height);

// Ordinal 50. With generate nonzero makes the page in the current output folder; in every case
// writes "<output folder>/index.html" into out (kPathUnits units).
extern "C" void PublishPage(BOOL32 generate, char16_t* out);
// Ordinal 79: how the last page generation ended (MervanePublishResult).
extern "C" int32_t GetPublishResult();

}  // namespace mervane
