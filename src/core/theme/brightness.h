#pragma once

namespace orbel {

enum class Brightness { light, dark };

}  // namespace orbel
