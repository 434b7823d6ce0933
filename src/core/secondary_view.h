#pragma once
// What the right-hand pane shows.

enum class SecondaryView { none, thread, profile };
