#include "codec/jpeg_guard.hpp"

#include <jerror.h>

namespace engine::jpeg {

namespace {

[[noreturn]] void exit_by_jump(j_common_ptr object) {
    auto* manager = reinterpret_cast<ErrorManager*>(object->err);
    object->err->format_message(object, manager->message);
    std::longjmp(manager->jump, 1);
}

/// Warnings that say the entropy-coded data is damaged: the library goes on and fills
/// what it could not read with grey. Extraneous bytes before a marker are not among them:
/// the library skips them and the picture comes out whole.
bool is_corrupt_data(int code) {
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION: return true;
    default: return false;
    }
}

void keep_quiet(j_common_ptr object, int level) {
    // A damaged file must not pass on a partly grey picture: the first corrupt-data
    // warning fails the decode, with its text.
    if (level < 0 && is_corrupt_data(object->err->msg_code)) {
        auto* manager = reinterpret_cast<ErrorManager*>(object->err);
        if (!manager->corrupt_data) object->err->format_message(object, manager->message);
        manager->corrupt_data = true;
    }
}

}  // namespace

void install(ErrorManager& manager, jpeg_common_struct* object) {
    object->err = jpeg_std_error(&manager.base);
    manager.base.error_exit = exit_by_jump;
    manager.base.emit_message = keep_quiet;
}

}  // namespace engine::jpeg
