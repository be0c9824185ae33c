// The catalogue of page templates: the folders named by Templates/Templates.lst and
// Templates/TemplatesEx.lst beside the executables, read once at start-up.
#pragma once

#include <cstdint>
#include <deque>

#include "mervane/Records.h"

namespace mervane {

// Entries in list order, Templates.lst first. A deque, so the addresses GetTemplate hands out
// stay valid while entries are appended.
extern std::deque<TemplateInfo> g_Templates;
extern int32_t g_TemplateCount;

// Appends the entries of Templates/<listName> (UTF-16LE; the first two bytes are a byte-order
// mark and are skipped unread; one name a line, a carriage return ends the name, empty lines are
// skipped, names are cut to 127 units). A list that cannot be read adds nothing.
void ReadTemplateList(const char16_t* listName);

// The catalogue entry at index, or null when there is none.
const TemplateInfo* FindTemplate(int32_t index);

// Ordinal 48.
extern "C" int32_t GetTemplateCount();
// Ordinal 49: the address of entry index; no range check.
extern "C" TemplateInfo* GetTemplate(int32_t index);

}  // namespace mervane
