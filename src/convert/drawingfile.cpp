// Reading a drawing file's bytes: a regular file within the cap, or a one-line refusal.
#include "convert/drawingfile.h"

#include "convert/converterror.h"
#include "text/messages.h"
#include "text/regularfile.h"

namespace steptrace::convert {

std::string readDrawingBytes(const std::string& path) {
    try {
        return readRegularFile(path, kMaxDrawingBytes);
    } catch (const FileRefused& refused) {
        throw ConvertError(messages::cannotReadDrawing(path, refused.what()));
    }
}

}  // namespace steptrace::convert
