#pragma once
// The search panel's result tabs.

namespace ostrel {

enum class SearchTab { messages, people };

} // namespace ostrel
