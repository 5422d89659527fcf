/*
 * Derives the saved percentage from the two recorded byte sizes.
 */
#include "features/compression/models/FormatResult.hpp"

#include "core/util/Numbers.hpp"

namespace app {

int FormatResult::getSavedPercent() const {
    return savedPercent(originalBytes, compressedBytes);
}

}  // namespace app
