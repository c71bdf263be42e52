#pragma once

namespace core {

class Services;

// The commands of the operators and their rights ("增加用户" N46, "用户密码"
// N24, "用户权限" N23) and of the system parameters ("参数设置" N20).
void installOperatorCommands(Services &services);

} // namespace core
