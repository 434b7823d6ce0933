/*
 * Fills a local MessageEdit from two optional text keys and returns it by value.
 */
#include "message_edit.h"

#include "json_read.h"

namespace ostrel {

MessageEdit MessageEdit::fromJson(const QJsonObject& obj)
{
    JsonObjectReader in(obj);
    MessageEdit e;
    e.m_editedAt = in.optText("edited_at");
    e.m_prevText = in.optText("prev_text");
    return e;
}

} // namespace ostrel
