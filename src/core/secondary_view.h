#pragma once

namespace ostrel {

// What the right-hand pane shows.

enum class SecondaryView { none, thread, profile };

} // namespace ostrel
