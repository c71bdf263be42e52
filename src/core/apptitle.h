#pragma once
#include <QString>

namespace core {

// The application title: task bar, plain message boxes, the exit question.
inline QString applicationTitle() { return QStringLiteral("Mirvane磁卡消费管理系统V6.0"); }

} // namespace core
