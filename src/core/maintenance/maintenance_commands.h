#pragma once

namespace core {

class Services;

// The commands of the basic lists ("资料设置", N21), the company information
// ("公司信息", N60), the data maintenance ("数据维护", N17) and the data
// initialization ("数据初始化", N44).
void installMaintenanceCommands(Services &services);

} // namespace core
