#pragma once
// RapidJSON as the recording file's reader uses it: a failed check of its own and a failed
// allocation both end the load with an exception. Every part of the format includes RapidJSON
// through here, so that all of them see the same check.
#include <cstddef>
#include <cstdlib>
#include <new>

namespace quorvel {
// RapidJSON checks its own invariants with this; in a release build a plain assert would vanish
// and a broken invariant would write through a bad pointer instead. A failed check ends the load.
struct JsonParserFault {};
}  // namespace quorvel
#define RAPIDJSON_ASSERT(x) ((x) ? static_cast<void>(0) : throw ::quorvel::JsonParserFault{})

#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>
#include <rapidjson/stream.h>

namespace quorvel {

// The parser's stack grows with the nesting, which MAX_NESTING keeps small; should even that fail,
// the load is refused instead of the parser writing through a null pointer.
struct StackAllocator {
    static const bool kNeedFree = true;
    void* Malloc(std::size_t size) {
        if (size == 0) return nullptr;
        void* p = std::malloc(size);
        if (!p) throw std::bad_alloc();
        return p;
    }
    void* Realloc(void* old, std::size_t, std::size_t size) {
        if (size == 0) {
            std::free(old);
            return nullptr;
        }
        void* p = std::realloc(old, size);
        if (!p) throw std::bad_alloc();
        return p;
    }
    static void Free(void* p) { std::free(p); }
};

}  // namespace quorvel
