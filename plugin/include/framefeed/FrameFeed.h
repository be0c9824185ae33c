// The feed plug-in's one exported symbol, its ordinal table, and the twelve-entry function table
// that `GetFeedTable` (ordinal 1) fills. The decoder treats the plug-in as its picture output:
// GetFeedTable, FeedOpen, then FeedGetBuffer + FeedSubmit for every picture, then FeedEnd (which
// ends the process); FeedError when decoding fails.
#pragma once

#include <stdint.h>

#include "mervane/EncoderBlocks.h"

extern "C" {

typedef void (*FramefeedFunction)();

inline constexpr int kFramefeedOrdinalCount = 2;
inline constexpr int kOrdGetFeedTable = 1;

// Index = ordinal; null where unassigned.
extern __attribute__((visibility("default")))
const FramefeedFunction g_FramefeedOrdinals[kFramefeedOrdinalCount];

// The entries, in table order. Arguments the plug-in ignores are intptr_t.
typedef int32_t (*FeedOpenFunction)(const DecoderJob* job);
typedef int32_t (*FeedNop1Function)(intptr_t, intptr_t);
typedef int32_t (*FeedNop2Function)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                                    intptr_t, intptr_t, intptr_t);
typedef int32_t (*FeedNop3Function)(intptr_t, intptr_t, intptr_t);
typedef int32_t (*FeedCheckSizeFunction)(int32_t flag, int32_t w1, int32_t h1, int32_t w2,
                                         int32_t h2);
typedef void (*FeedGetFormatFunction)(int32_t* format, int32_t* width, int32_t* height);
typedef int32_t (*FeedNop6Function)(intptr_t);
typedef int32_t (*FeedGetBufferFunction)(uint8_t* planes[3], int32_t strides[3], intptr_t,
                                         intptr_t);
typedef int32_t (*FeedSubmitFunction)(intptr_t, intptr_t, intptr_t, intptr_t);
typedef void (*FeedEndFunction)();
typedef int32_t (*FeedErrorFunction)(intptr_t);

// Twelve function pointers, laid out as the array the plug-in fills.
struct FramefeedTable {
    FeedOpenFunction FeedOpen;            // 0
    FeedNop1Function FeedNop1;            // 1
    FeedNop2Function FeedNop2;            // 2
    FeedNop3Function FeedNop3;            // 3
    FeedCheckSizeFunction FeedCheckSize;  // 4
    FeedGetFormatFunction FeedGetFormat;  // 5
    FeedNop6Function FeedNop6;            // 6
    FeedGetBufferFunction FeedGetBuffer;  // 7
    FeedSubmitFunction FeedSubmit;        // 8
    FeedNop1Function FeedNop1Again;       // 9: the same function as entry 1
    FeedEndFunction FeedEnd;              // 10: does not return
    FeedErrorFunction FeedError;          // 11
};

// Ordinal 1: fills `table`; the first argument is ignored.
typedef void (*GetFeedTableFunction)(intptr_t reserved, FramefeedTable* table);

}  // extern "C"

static_assert(sizeof(FramefeedTable) == 12 * sizeof(void*));
