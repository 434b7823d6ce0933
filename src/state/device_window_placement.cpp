/*
 * Saves the window's rectangle and maximized flag as one JSON object and reads them back with
 * strict checks. A placement is returned only when all five fields pass, so callers never get a
 * partly filled one.
 */
#include "device_window_placement.h"

#include "device_storage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace ostrel {
namespace {

std::optional<int> wholeNumberField(const QJsonObject& object, const char* name)
{
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Limits the value before the cast, which would be undefined for a double outside int's range.
    // 1280.0 gives 1280 and -40 is accepted, but 1280.5 and 1000001 are refused.
    if (!std::isfinite(number) || number != std::trunc(number) || std::abs(number) > 1e6)
        return std::nullopt;
    return static_cast<int>(number);
}

} // namespace

FileWindowPlacementStore::FileWindowPlacementStore(const QString& dir)
    : m_path(dir + QStringLiteral("/window_geometry.json"))
{}

std::optional<WindowPlacement> FileWindowPlacementStore::read() const
{
    const auto object = device::readJsonObject(m_path);
    if (!object)
        return std::nullopt;
    const auto x = wholeNumberField(*object, "x");
    const auto y = wholeNumberField(*object, "y");
    const auto width = wholeNumberField(*object, "width");
    const auto height = wholeNumberField(*object, "height");
    const QJsonValue maximized = object->value(QLatin1String("maximized"));
    // The optionals are tested for presence, not value, so an x or y of 0 is valid.
    if (!x || !y || !width || !height || !maximized.isBool())
        return std::nullopt;
    return WindowPlacement{QRect(*x, *y, *width, *height), maximized.toBool()};
}

void FileWindowPlacementStore::write(const WindowPlacement& placement)
{
    const QRect& g = placement.geometry;
    const QJsonObject object{{QStringLiteral("x"), g.x()},
                             {QStringLiteral("y"), g.y()},
                             {QStringLiteral("width"), g.width()},
                             {QStringLiteral("height"), g.height()},
                             {QStringLiteral("maximized"), placement.maximized}};
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // Serialised before queuing and captured by value, so later changes to the placement do not
    // affect this write.
    device::enqueueWrite([path = m_path, bytes] { device::replaceFile(path, bytes); });
}

} // namespace ostrel
