#include "message_edit.h"

#include "json_read.h"

MessageEdit MessageEdit::fromJson(const QJsonObject& obj)
{
    MessageEdit e;
    e.m_editedAt = optText(obj, "edited_at");
    e.m_prevText = optText(obj, "prev_text");
    return e;
}
