// Precompiled for the network layer: the core's set plus the network and coroutine headers.
#pragma once

#include "ostrel_core.h"

#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
