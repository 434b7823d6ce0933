// Precompiled for every translation unit of the core: the standard and Qt Core headers nearly all
// of them include. Only stable third-party headers belong here, never one of ours.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
