#include "platform/kit/codecs/CodecHelpers.h"

namespace kitcodec {

bool Fail(CxImage& out, const std::string& text)
{
    out.SetLastError(text);
    return false;
}

} // namespace kitcodec
