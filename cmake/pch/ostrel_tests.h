// Precompiled once and shared by every test executable: the views' set plus Qt Test and the
// helpers most tests use.
#pragma once

#include "ostrel_ui.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
