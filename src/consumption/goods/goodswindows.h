#pragma once

namespace core { class Services; }

namespace consumption {

// Gives the menu its goods commands: 商品类别 (the category tree) and
// 商品资料 (the goods list); each opening makes a new window.
void installGoodsWindows(core::Services &services);

} // namespace consumption
