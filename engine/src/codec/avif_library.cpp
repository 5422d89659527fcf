/*
 * Opens libavif at run time and fills a table of its entry points, once per process. avif_library
 * runs load under std::call_once and keeps the result, so every caller on any thread gets the same
 * table pointer or the same failure. load fills a static table through resolve, one dlsym per
 * symbol, and gives up at the first missing name.
 */
#include "codec/avif_library.hpp"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "error_texts.hpp"

#ifndef SABLEFIN_AVIF_SONAME
#error "SABLEFIN_AVIF_SONAME names the libavif the headers belong to"
#endif

namespace engine {

namespace {

// Casts the dlsym result to the slot's own function-pointer type and reports false when the symbol
// is absent.
template <typename Fn>
bool resolve(void* handle, const char* name, Fn& slot) {
    slot = reinterpret_cast<Fn>(dlsym(handle, name));
    return slot != nullptr;
}

Result<const AvifLibrary*> load() {
    static AvifLibrary library{};
    // Kept open for the life of the process: encoders may run on every worker.
    void* handle = dlopen(SABLEFIN_AVIF_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return fail(texts::fill(texts::kAvifUnavailable, dlerror()));
    // The && chain stops at the first unresolved name, so the dlerror text used below comes from
    // that symbol's lookup.
    const bool ok = resolve(handle, "avifResultToString", library.resultToString) &&
                    resolve(handle, "avifRGBImageSetDefaults", library.rgbImageSetDefaults) &&
                    resolve(handle, "avifRWDataFree", library.rwDataFree) &&
                    resolve(handle, "avifImageCreate", library.imageCreate) &&
                    resolve(handle, "avifImageDestroy", library.imageDestroy) &&
                    resolve(handle, "avifImageAllocatePlanes", library.imageAllocatePlanes) &&
                    resolve(handle, "avifImageYUVToRGB", library.imageYUVToRGB) &&
                    resolve(handle, "avifImageRGBToYUV", library.imageRGBToYUV) &&
                    resolve(handle, "avifEncoderCreate", library.encoderCreate) &&
                    resolve(handle, "avifEncoderDestroy", library.encoderDestroy) &&
                    resolve(handle, "avifEncoderWrite", library.encoderWrite) &&
                    resolve(handle, "avifDecoderCreate", library.decoderCreate) &&
                    resolve(handle, "avifDecoderDestroy", library.decoderDestroy) &&
                    resolve(handle, "avifDecoderSetIOMemory", library.decoderSetIOMemory) &&
                    resolve(handle, "avifDecoderParse", library.decoderParse) &&
                    resolve(handle, "avifDecoderNextImage", library.decoderNextImage);
    if (!ok) return fail(texts::fill(texts::kAvifUnavailable, dlerror()));
    return &library;
}

}  // namespace

Result<const AvifLibrary*> avif_library() {
    static std::once_flag once;
    // The call_once lambda assigns this before any caller reads it, and call_once makes the load's
    // writes visible to every later caller.
    static Result<const AvifLibrary*> loaded = fail("");
    std::call_once(once, [] { loaded = load(); });
    return loaded;
}

}  // namespace engine
