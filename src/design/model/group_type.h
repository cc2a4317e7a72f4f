#pragma once

namespace orbel {

// What a group holds: images go to image groups, everything else to vector groups.
enum class GroupType { vector, image };

}  // namespace orbel
