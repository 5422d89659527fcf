#include "codec/jpeg_guard.hpp"

#include <jerror.h>

namespace engine::jpeg {

namespace {

[[noreturn]] void exit_by_jump(j_common_ptr object) {
    auto* manager = reinterpret_cast<ErrorManager*>(object->err);
    object->err->format_message(object, manager->message);
    std::longjmp(manager->jump, 1);
}

void keep_quiet(j_common_ptr object, int level) {
    // A decoder that runs out of data pads the image with grey and only warns; we treat
    // it as damaged data instead of passing on a half-grey picture.
    if (level < 0 && object->err->msg_code == JWRN_JPEG_EOF) {
        auto* manager = reinterpret_cast<ErrorManager*>(object->err);
        if (!manager->premature_end) object->err->format_message(object, manager->message);
        manager->premature_end = true;
    }
}

}  // namespace

void install(ErrorManager& manager, jpeg_common_struct* object) {
    object->err = jpeg_std_error(&manager.base);
    manager.base.error_exit = exit_by_jump;
    manager.base.emit_message = keep_quiet;
}

}  // namespace engine::jpeg
