/*
 * Reduces version texts to lists of numbers and compares these from left to right, so "1.10" is
 * newer than "1.9".
 */
#include "version_compare.h"

#include <algorithm>

namespace ostrel {

// " v1.4.0-rc.1+7 " gives 1, 4, 0. An empty text still gives one piece, 0, and so does a number
// too large for int.
QList<int> versionParts(const QString& version)
{
    QString v = version.trimmed();
    if (v.startsWith(u'v') || v.startsWith(u'V'))
        v.remove(0, 1);
    v = v.section(u'+', 0, 0);
    v = v.section(u'-', 0, 0);
    QList<int> parts;
    for (const QString& piece : v.split(u'.')) {
        bool ok = false;
        const int n = piece.toInt(&ok);
        parts.append(ok ? n : 0);
    }
    return parts;
}

int compareVersions(const QString& a, const QString& b)
{
    const QList<int> pa = versionParts(a);
    const QList<int> pb = versionParts(b);
    const qsizetype n = std::max(pa.size(), pb.size());
    // "1.2" equals "1.2.0". Suffixes are already cut, so "2.0.0-beta" equals "2.0.0" and neither
    // is newer.
    for (qsizetype i = 0; i < n; ++i) {
        const int x = i < pa.size() ? pa[i] : 0;
        const int y = i < pb.size() ? pb[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool isNewerVersion(const QString& remote, const QString& running)
{
    return compareVersions(remote, running) > 0;
}

} // namespace ostrel
