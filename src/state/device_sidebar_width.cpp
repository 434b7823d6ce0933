#include "device_sidebar_width.h"

#include "device_storage.h"

#include <QLocale>
#include <cmath>

namespace ostrel {

FileSidebarWidthStore::FileSidebarWidthStore(const QString& dir)
    : m_path(dir + QStringLiteral("/sidebar_width.json"))
{}

std::optional<double> FileSidebarWidthStore::read() const
{
    const auto object = device::readJsonObject(m_path);
    if (!object)
        return std::nullopt;
    const QJsonValue value = object->value(QLatin1String("sidebar_width"));
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

QByteArray sidebarWidthJsonNumber(double width)
{
    QByteArray text = QByteArray::number(width, 'g', QLocale::FloatingPointShortest);
    if (!text.contains('.') && !text.contains('e'))
        text += ".0";
    return text;
}

void FileSidebarWidthStore::write(double width)
{
    // JSON has no infinity or NaN; the controller never holds one, but a stray one is dropped.
    if (!std::isfinite(width))
        return;
    // QJsonDocument would write 300 for 300.0; the file keeps the fractional part.
    const QByteArray bytes = "{\"sidebar_width\":" + sidebarWidthJsonNumber(width) + "}";
    device::enqueueWrite([path = m_path, bytes] { device::replaceFile(path, bytes); });
}

} // namespace ostrel
