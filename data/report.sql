PRAGMA journal_mode=DELETE;

-- The catalogue of report templates: one row per template file, grouped by the
-- category that a print function offers. The file of a row is the program
-- folder, then bclj, then bclj01.

BEGIN;
CREATE TABLE report (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  bbmc TEXT COLLATE NOCASE CHECK(length(bbmc) <= 50),
  bblb TEXT COLLATE NOCASE CHECK(length(bblb) <= 50),
  bclj TEXT COLLATE NOCASE CHECK(length(bclj) <= 255),
  bclj01 TEXT COLLATE NOCASE CHECK(length(bclj01) <= 50),
  jlrq TEXT CHECK(jlrq GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  sfyb INTEGER CHECK(sfyb IN (0, 1)),
  xm1 TEXT COLLATE NOCASE CHECK(length(xm1) <= 50),
  xm2 TEXT COLLATE NOCASE CHECK(length(xm2) <= 50),
  bblb01 TEXT COLLATE NOCASE CHECK(length(bblb01) <= 50)
);

-- Tables that nothing reads or writes.
CREATE TABLE report1 (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  bz TEXT COLLATE NOCASE CHECK(length(bz) <= 255)
);

CREATE TABLE report2 (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  bz TEXT COLLATE NOCASE CHECK(length(bz) <= 255)
);

CREATE TABLE report3 (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  bz TEXT COLLATE NOCASE CHECK(length(bz) <= 255)
);

-- The delivered catalogue, all sample reports.
INSERT INTO report (bbmc, bblb, bclj, bclj01, jlrq, sfyb) VALUES
  ('消费业务样本票据', '消费业务票据', 'report\', 'xfywybpj.apt', '2026-01-01 00:00:00', 1),
  ('会员资料打印样本', '会员资料打印', 'report\', 'hyzldyyb.apt', '2026-01-01 00:00:00', 1),
  ('会员资料报表打印样本一', '会员资料报表打印', 'report\', 'hyzlbbdyyb1.apt', '2026-01-01 00:00:00', 1),
  ('会员资料报表打印样本二', '会员资料报表打印', 'report\', 'hyzlbbdyyb2.apt', '2026-01-01 00:00:00', 1),
  ('会员资料报表打印样本三', '会员资料报表打印', 'report\', 'hyzlbbdyyb3.apt', '2026-01-01 00:00:00', 1),
  ('会员资料报表打印样本四', '会员资料报表打印', 'report\', 'hyzlbbdyyb4.apt', '2026-01-01 00:00:00', 1),
  ('会员资料报表分类样本五-按状态', '会员资料报表打印', 'report\', 'hyzlbbdyyb5.apt', '2026-01-01 00:00:00', 1),
  ('会员资料报表分类样本六-卡名称', '会员资料报表打印', 'report\', 'hyzlbbdyyb6.apt', '2026-01-01 00:00:00', 1),
  ('会员消费报表打印样本一', '会员消费报表打印', 'report\', 'hyxfbbdyyb1.apt', '2026-01-01 00:00:00', 1),
  ('会员消费报表分类样本二-按卡号', '会员消费报表打印', 'report\', 'hyxfbbdyyb2.apt', '2026-01-01 00:00:00', 1),
  ('会员消费报表分类样本三-按消费说明', '会员消费报表打印', 'report\', 'hyxfbbdyyb3.apt', '2026-01-01 00:00:00', 1),
  ('会员消费报表分类样本四-按操作员', '会员消费报表打印', 'report\', 'hyxfbbdyyb4.apt', '2026-01-01 00:00:00', 1),
  ('会员消费报表分类样本五-按消费日期', '会员消费报表打印', 'report\', 'hyxfbbdyyb5.apt', '2026-01-01 00:00:00', 1),
  ('会员消费统计报表打印样本', '会员消费统计报表打印', 'report\', 'hyxftjbbdyyb.apt', '2026-01-01 00:00:00', 1),
  ('操作记录报表打印样本', '操作记录报表打印', 'report\', 'cyjrbbdyyb.apt', '2026-01-01 00:00:00', 1),
  ('预计时消费记录报表打印样本', '预计时消费记录报表', 'report\', 'yjsxfjrbbdyyb.apt', '2026-01-01 00:00:00', 1),
  ('所有计时消费记录报表打印样本一', '所有计时消费记录报表', 'report\', 'syjsxfjrbbdyyb1.apt', '2026-01-01 00:00:00', 1),
  ('所有计时消费记录分类打印样本二', '所有计时消费记录报表', 'report\', 'syjsxfjrbbdyyb2.apt', '2026-01-01 00:00:00', 1),
  ('积分兑换单据报表', '积分兑换报表', 'report\', 'jfdhdjbb.apt', '2026-01-01 00:00:00', 1),
  ('积分兑换明细报表', '积分兑换明细报表', 'report\', 'jfdhmxbb.apt', '2026-01-01 00:00:00', 1),
  ('积分兑换单', '积分兑换单打印', 'report\', 'jfdhd.apt', '2026-01-01 00:00:00', 1),
  ('商品资料明细报表', '商品资料明细报表', 'report\', 'spzlmxbb.apt', '2026-01-01 00:00:00', 1),
  ('储物柜明细样本报表一', '储物柜明细报表', 'report\', 'cwgmxybbb1.apt', '2026-01-01 00:00:00', 1),
  ('储物柜明细样本报表二', '储物柜明细报表', 'report\', 'cwgmxybbb2.apt', '2026-01-01 00:00:00', 1),
  ('存款信息打印样本', '存款信息打印', 'report\', 'ckxxdyyb.apt', '2026-01-01 00:00:00', 1),
  ('冲帐信息打印样本', '冲帐信息打印', 'report\', 'czxxdyyb.apt', '2026-01-01 00:00:00', 1),
  ('操作记录报表分类打印样本一-按操作员', '操作记录报表打印', 'report\', 'cyjrbbfldyyb1.apt', '2026-01-01 00:00:00', 1),
  ('操作记录报表分类打印样本二-按卡号', '操作记录报表打印', 'report\', 'cyjrbbfldyyb2.apt', '2026-01-01 00:00:00', 1);

COMMIT;
