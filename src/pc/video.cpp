#include "pc/video.h"

namespace pc {

VideoMemory g_video;

}  // namespace pc
