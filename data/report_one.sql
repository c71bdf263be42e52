PRAGMA journal_mode=DELETE;

-- The print buffers: small tables that a window fills just before a designed
-- print and that the templates read as their data sets. Writers hand every
-- value over as text; the column types convert it.

BEGIN;
-- The print parameters, exactly one row.
CREATE TABLE report_sys (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  date1 TEXT COLLATE NOCASE CHECK(length(date1) <= 20),
  date2 TEXT COLLATE NOCASE CHECK(length(date2) <= 20),
  date3 TEXT COLLATE NOCASE CHECK(length(date3) <= 20),
  date4 TEXT COLLATE NOCASE CHECK(length(date4) <= 20),
  date5 TEXT COLLATE NOCASE CHECK(length(date5) <= 20),
  date6 TEXT COLLATE NOCASE CHECK(length(date6) <= 20),
  date7 TEXT COLLATE NOCASE CHECK(length(date7) <= 20),
  date8 TEXT COLLATE NOCASE CHECK(length(date8) <= 20),
  yhmc TEXT COLLATE NOCASE CHECK(length(yhmc) <= 50)
);

-- The consumption just saved (receipt), one row.
CREATE TABLE report_card_xf (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  卡号 TEXT COLLATE NOCASE CHECK(length(卡号) <= 50),
  持卡人 TEXT COLLATE NOCASE CHECK(length(持卡人) <= 50),
  卡中金额 REAL CHECK(typeof(卡中金额) IN ('integer', 'real', 'null') AND 卡中金额 = round(卡中金额, 4)),
  卡类型 TEXT COLLATE NOCASE CHECK(length(卡类型) <= 20),
  卡类型1 TEXT COLLATE NOCASE CHECK(length(卡类型1) <= 20),
  消费金额 REAL DEFAULT 0 CHECK(typeof(消费金额) IN ('integer', 'real', 'null') AND 消费金额 = round(消费金额, 4)),
  卡名称 TEXT COLLATE NOCASE CHECK(length(卡名称) <= 20),
  折扣 REAL DEFAULT 0 CHECK(typeof(折扣) IN ('integer', 'real', 'null')),
  客人类型 TEXT COLLATE NOCASE CHECK(length(客人类型) <= 50),
  实收金额 REAL DEFAULT 0 CHECK(typeof(实收金额) IN ('integer', 'real', 'null') AND 实收金额 = round(实收金额, 4)),
  会籍顾问 TEXT COLLATE NOCASE CHECK(length(会籍顾问) <= 30),
  结存金额 REAL DEFAULT 0 CHECK(typeof(结存金额) IN ('integer', 'real', 'null') AND 结存金额 = round(结存金额, 4)),
  消费方式 TEXT COLLATE NOCASE CHECK(length(消费方式) <= 8),
  消费说明 TEXT COLLATE NOCASE CHECK(length(消费说明) <= 255),
  单据号 TEXT COLLATE NOCASE CHECK(length(单据号) <= 50),
  预付款计时 TEXT COLLATE NOCASE CHECK(length(预付款计时) <= 2),
  预付房台号 TEXT COLLATE NOCASE CHECK(length(预付房台号) <= 50),
  预付消费时间 REAL DEFAULT 0 CHECK(typeof(预付消费时间) IN ('integer', 'real', 'null')),
  实时计时 TEXT COLLATE NOCASE CHECK(length(实时计时) <= 2),
  积分消费 TEXT COLLATE NOCASE CHECK(length(积分消费) <= 2),
  每消费 REAL DEFAULT 0 CHECK(typeof(每消费) IN ('integer', 'real', 'null') AND 每消费 = round(每消费, 4)),
  积分 REAL DEFAULT 0 CHECK(typeof(积分) IN ('integer', 'real', 'null')),
  消费总金额 REAL DEFAULT 0 CHECK(typeof(消费总金额) IN ('integer', 'real', 'null') AND 消费总金额 = round(消费总金额, 4)),
  性别 TEXT COLLATE NOCASE CHECK(length(性别) <= 8),
  年龄 REAL DEFAULT 0 CHECK(typeof(年龄) IN ('integer', 'real', 'null')),
  国籍 TEXT COLLATE NOCASE CHECK(length(国籍) <= 50),
  职务 TEXT COLLATE NOCASE CHECK(length(职务) <= 20),
  生日 TEXT COLLATE NOCASE CHECK(length(生日) <= 20),
  证件号 TEXT COLLATE NOCASE CHECK(length(证件号) <= 50),
  公司 TEXT COLLATE NOCASE CHECK(length(公司) <= 50),
  住址 TEXT COLLATE NOCASE CHECK(length(住址) <= 50),
  手机 TEXT COLLATE NOCASE CHECK(length(手机) <= 30),
  电话 TEXT COLLATE NOCASE CHECK(length(电话) <= 50),
  传真 TEXT COLLATE NOCASE CHECK(length(传真) <= 30),
  Email TEXT COLLATE NOCASE CHECK(length(Email) <= 50),
  备注 TEXT COLLATE NOCASE CHECK(length(备注) <= 255),
  相片 TEXT COLLATE NOCASE CHECK(length(相片) <= 255),
  消费日期 TEXT COLLATE NOCASE CHECK(length(消费日期) <= 20)
);

-- The card just sold or shown, one row.
CREATE TABLE report_card_zl (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  卡号 TEXT COLLATE NOCASE CHECK(length(卡号) <= 50),
  持卡人 TEXT COLLATE NOCASE CHECK(length(持卡人) <= 50),
  售卡金额 REAL DEFAULT 0 CHECK(typeof(售卡金额) IN ('integer', 'real', 'null') AND 售卡金额 = round(售卡金额, 4)),
  消费金额 REAL CHECK(typeof(消费金额) IN ('integer', 'real', 'null') AND 消费金额 = round(消费金额, 4)),
  会籍顾问 TEXT COLLATE NOCASE CHECK(length(会籍顾问) <= 30),
  卡类型 TEXT COLLATE NOCASE CHECK(length(卡类型) <= 20),
  卡类型1 TEXT COLLATE NOCASE CHECK(length(卡类型1) <= 20),
  卡名称 TEXT COLLATE NOCASE CHECK(length(卡名称) <= 20),
  消费折扣 REAL DEFAULT 0 CHECK(typeof(消费折扣) IN ('integer', 'real', 'null')),
  客人类型 TEXT COLLATE NOCASE CHECK(length(客人类型) <= 50),
  限期消费 TEXT COLLATE NOCASE CHECK(length(限期消费) <= 2),
  到期日期 TEXT COLLATE NOCASE CHECK(length(到期日期) <= 20),
  禁止实时计时消费 TEXT COLLATE NOCASE CHECK(length(禁止实时计时消费) <= 2),
  积分消费 TEXT COLLATE NOCASE CHECK(length(积分消费) <= 2),
  每消费 REAL DEFAULT 0 CHECK(typeof(每消费) IN ('integer', 'real', 'null') AND 每消费 = round(每消费, 4)),
  积分 REAL DEFAULT 0 CHECK(typeof(积分) IN ('integer', 'real', 'null')),
  当前卡号总积分 REAL DEFAULT 0 CHECK(typeof(当前卡号总积分) IN ('integer', 'real', 'null')),
  性别 TEXT COLLATE NOCASE CHECK(length(性别) <= 8),
  年龄 REAL DEFAULT 0 CHECK(typeof(年龄) IN ('integer', 'real', 'null')),
  国籍 TEXT COLLATE NOCASE CHECK(length(国籍) <= 50),
  职务 TEXT COLLATE NOCASE CHECK(length(职务) <= 20),
  生日 TEXT COLLATE NOCASE CHECK(length(生日) <= 20),
  证件号 TEXT COLLATE NOCASE CHECK(length(证件号) <= 50),
  公司 TEXT COLLATE NOCASE CHECK(length(公司) <= 50),
  住址 TEXT COLLATE NOCASE CHECK(length(住址) <= 50),
  手机 TEXT COLLATE NOCASE CHECK(length(手机) <= 30),
  电话 TEXT COLLATE NOCASE CHECK(length(电话) <= 50),
  传真 TEXT COLLATE NOCASE CHECK(length(传真) <= 30),
  Email TEXT COLLATE NOCASE CHECK(length(Email) <= 50),
  备注 TEXT COLLATE NOCASE CHECK(length(备注) <= 255),
  相片 TEXT COLLATE NOCASE CHECK(length(相片) <= 255)
);

-- The deposit or correction just made, one row.
CREATE TABLE report_ckck (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  卡号 TEXT COLLATE NOCASE CHECK(length(卡号) <= 50),
  持卡人 TEXT COLLATE NOCASE CHECK(length(持卡人) <= 50),
  卡中金额 REAL DEFAULT 0 CHECK(typeof(卡中金额) IN ('integer', 'real', 'null') AND 卡中金额 = round(卡中金额, 4)),
  存款金额 REAL DEFAULT 0 CHECK(typeof(存款金额) IN ('integer', 'real', 'null') AND 存款金额 = round(存款金额, 4)),
  总计金额 REAL DEFAULT 0 CHECK(typeof(总计金额) IN ('integer', 'real', 'null') AND 总计金额 = round(总计金额, 4)),
  文本1 TEXT COLLATE NOCASE CHECK(length(文本1) <= 20),
  文本2 TEXT COLLATE NOCASE CHECK(length(文本2) <= 20),
  文本3 TEXT COLLATE NOCASE CHECK(length(文本3) <= 20),
  文本4 TEXT COLLATE NOCASE CHECK(length(文本4) <= 20),
  文本5 TEXT COLLATE NOCASE CHECK(length(文本5) <= 20)
);

-- Per-card consumption statistics, one row per card.
CREATE TABLE report_xftj (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  卡号 TEXT COLLATE NOCASE CHECK(length(卡号) <= 50),
  持卡人 TEXT COLLATE NOCASE CHECK(length(持卡人) <= 50),
  顾客类型 TEXT COLLATE NOCASE CHECK(length(顾客类型) <= 50),
  消费次数 INTEGER DEFAULT 0 CHECK(typeof(消费次数) IN ('integer', 'null')),
  存款次数 INTEGER DEFAULT 0 CHECK(typeof(存款次数) IN ('integer', 'null')),
  消费总额 REAL DEFAULT 0 CHECK(typeof(消费总额) IN ('integer', 'real', 'null') AND 消费总额 = round(消费总额, 4)),
  存款总额 REAL DEFAULT 0 CHECK(typeof(存款总额) IN ('integer', 'real', 'null') AND 存款总额 = round(存款总额, 4)),
  余额 REAL DEFAULT 0 CHECK(typeof(余额) IN ('integer', 'real', 'null') AND 余额 = round(余额, 4)),
  文本1 TEXT COLLATE NOCASE CHECK(length(文本1) <= 20),
  文本2 TEXT COLLATE NOCASE CHECK(length(文本2) <= 20),
  文本3 TEXT COLLATE NOCASE CHECK(length(文本3) <= 20),
  文本4 TEXT COLLATE NOCASE CHECK(length(文本4) <= 20)
);

-- A copy of the main journal's columns; nothing reads or writes it.
CREATE TABLE card_xf (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  kh TEXT COLLATE NOCASE CHECK(length(kh) <= 50),
  ckr TEXT COLLATE NOCASE CHECK(length(ckr) <= 30),
  xfrq TEXT CHECK(xfrq GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  djh TEXT COLLATE NOCASE CHECK(length(djh) <= 50),
  xfsm TEXT COLLATE NOCASE CHECK(length(xfsm) <= 255),
  xfje REAL DEFAULT 0 CHECK(typeof(xfje) IN ('integer', 'real', 'null') AND xfje = round(xfje, 4)),
  ckje REAL DEFAULT 0 CHECK(typeof(ckje) IN ('integer', 'real', 'null') AND ckje = round(ckje, 4)),
  jcje REAL DEFAULT 0 CHECK(typeof(jcje) IN ('integer', 'real', 'null') AND jcje = round(jcje, 4)),
  czy TEXT COLLATE NOCASE CHECK(length(czy) <= 20),
  xfrqrq TEXT CHECK(xfrqrq GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]')
);

CREATE INDEX report_card_xf_id ON report_card_xf (ID);
CREATE INDEX report_card_zl_id ON report_card_zl (ID);

INSERT INTO report_sys (date1, date2, date3, date4, date5, date6, date7, date8, yhmc)
VALUES ('0000-00-00', '0000-00-00', '', '', '', '', '', '', '超级管理员');

COMMIT;
