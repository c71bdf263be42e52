PRAGMA journal_mode=DELETE;

-- The main database: every table of cards, money journal, operation log, timing,
-- lockers, rooms, goods, points exchange, operators, rights, settings and the
-- quick-operation statistics, followed by the rows the programs rely on.
--
-- Column conventions (the programs never create or alter a table):
--   text(n)   TEXT COLLATE NOCASE, at most n characters; compared without case
--   memo      TEXT
--   long      INTEGER holding integers only
--   double    REAL holding numbers only
--   currency  REAL holding numbers with at most four decimals
--   date/time TEXT 'yyyy-MM-dd HH:mm:ss', always the whole form
--   yes/no    INTEGER 0 or 1
--   counter   INTEGER PRIMARY KEY AUTOINCREMENT, for ordering only

BEGIN;
-- Cards, one row per sold card.
CREATE TABLE card (
  zt TEXT COLLATE NOCASE CHECK(length(zt) <= 20),
  kh TEXT COLLATE NOCASE NOT NULL PRIMARY KEY CHECK(length(kh) <= 50) CHECK(kh <> ''),
  skje REAL CHECK(typeof(skje) IN ('integer', 'real', 'null') AND skje = round(skje, 4)),
  je REAL CHECK(typeof(je) IN ('integer', 'real', 'null') AND je = round(je, 4)),
  zk REAL CHECK(typeof(zk) IN ('integer', 'real', 'null')),
  skrq TEXT CHECK(skrq GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  ckr TEXT COLLATE NOCASE CHECK(length(ckr) <= 50),
  xqxf TEXT COLLATE NOCASE CHECK(length(xqxf) <= 10),
  dqrq TEXT CHECK(dqrq GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  gklx TEXT COLLATE NOCASE CHECK(length(gklx) <= 50),
  gkzjh TEXT COLLATE NOCASE CHECK(length(gkzjh) <= 50),
  gksr TEXT CHECK(gksr GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  gkdh TEXT COLLATE NOCASE CHECK(length(gkdh) <= 50),
  zjxfrq TEXT CHECK(zjxfrq GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  zjckrq TEXT CHECK(zjckrq GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  bz TEXT COLLATE NOCASE CHECK(length(bz) <= 255),
  mm TEXT COLLATE NOCASE CHECK(length(mm) <= 50),
  pic TEXT COLLATE NOCASE CHECK(length(pic) <= 50),
  sfjc_zkk TEXT COLLATE NOCASE CHECK(length(sfjc_zkk) <= 10),
  jcklx TEXT COLLATE NOCASE CHECK(length(jcklx) <= 20),
  xfcs TEXT COLLATE NOCASE CHECK(length(xfcs) <= 10),
  cslx TEXT COLLATE NOCASE CHECK(length(cslx) <= 10),
  sfsdck TEXT COLLATE NOCASE CHECK(length(sfsdck) <= 10),
  yxfcs INTEGER CHECK(typeof(yxfcs) IN ('integer', 'null')),
  xb TEXT COLLATE NOCASE CHECK(length(xb) <= 8),
  nl REAL CHECK(typeof(nl) IN ('integer', 'real', 'null')),
  gj TEXT COLLATE NOCASE CHECK(length(gj) <= 50),
  zw TEXT COLLATE NOCASE CHECK(length(zw) <= 20),
  Email TEXT COLLATE NOCASE CHECK(length(Email) <= 50),
  zz TEXT COLLATE NOCASE CHECK(length(zz) <= 50),
  gs TEXT COLLATE NOCASE CHECK(length(gs) <= 50),
  sj TEXT COLLATE NOCASE CHECK(length(sj) <= 30),
  cz TEXT COLLATE NOCASE CHECK(length(cz) <= 30),
  hjgw TEXT COLLATE NOCASE CHECK(length(hjgw) <= 30),
  kmc TEXT COLLATE NOCASE CHECK(length(kmc) <= 20),
  cwg TEXT COLLATE NOCASE CHECK(length(cwg) <= 10),
  cwgsl INTEGER CHECK(typeof(cwgsl) IN ('integer', 'null')),
  xfzje REAL DEFAULT 0 CHECK(typeof(xfzje) IN ('integer', 'real', 'null') AND xfzje = round(xfzje, 4)),
  ynjfxf TEXT COLLATE NOCASE CHECK(length(ynjfxf) <= 2),
  mxfje REAL DEFAULT 0 CHECK(typeof(mxfje) IN ('integer', 'real', 'null') AND mxfje = round(mxfje, 4)),
  jf REAL DEFAULT 0 CHECK(typeof(jf) IN ('integer', 'real', 'null')),
  zjf REAL DEFAULT 0 CHECK(typeof(zjf) IN ('integer', 'real', 'null')),
  ydhjf REAL DEFAULT 0 CHECK(typeof(ydhjf) IN ('integer', 'real', 'null')),
  ssjs TEXT COLLATE NOCASE CHECK(length(ssjs) <= 2),
  pz1 INTEGER CHECK(pz1 IN (0, 1)),
  pz2 TEXT COLLATE NOCASE CHECK(length(pz2) <= 50),
  pz3 TEXT COLLATE NOCASE CHECK(length(pz3) <= 50),
  pz4 TEXT COLLATE NOCASE CHECK(length(pz4) <= 50),
  pz5 TEXT COLLATE NOCASE CHECK(length(pz5) <= 50),
  pz6 TEXT COLLATE NOCASE CHECK(length(pz6) <= 50)
);

-- Money journal, one row per consumption or movement of money.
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

-- Operation log, one snapshot of the card row per card operation.
CREATE TABLE card_XGJR (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  zt TEXT COLLATE NOCASE CHECK(length(zt) <= 50),
  kh TEXT COLLATE NOCASE CHECK(length(kh) <= 50),
  skje REAL DEFAULT 0 CHECK(typeof(skje) IN ('integer', 'real', 'null') AND skje = round(skje, 4)),
  je REAL DEFAULT 0 CHECK(typeof(je) IN ('integer', 'real', 'null') AND je = round(je, 4)),
  zk REAL DEFAULT 0 CHECK(typeof(zk) IN ('integer', 'real', 'null')),
  skrq TEXT CHECK(skrq GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  ckr TEXT COLLATE NOCASE CHECK(length(ckr) <= 50),
  xqxf TEXT COLLATE NOCASE CHECK(length(xqxf) <= 10),
  dqrq TEXT CHECK(dqrq GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  gklx TEXT COLLATE NOCASE CHECK(length(gklx) <= 50),
  gkzjh TEXT COLLATE NOCASE CHECK(length(gkzjh) <= 50),
  gksr TEXT CHECK(gksr GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  gkdh TEXT COLLATE NOCASE CHECK(length(gkdh) <= 50),
  zjxfrq TEXT CHECK(zjxfrq GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  zjckrq TEXT CHECK(zjckrq GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  bz TEXT COLLATE NOCASE CHECK(length(bz) <= 255),
  mm TEXT COLLATE NOCASE CHECK(length(mm) <= 50),
  xgsj TEXT COLLATE NOCASE CHECK(length(xgsj) <= 50),
  xgrr TEXT COLLATE NOCASE CHECK(length(xgrr) <= 30),
  ms TEXT COLLATE NOCASE CHECK(length(ms) <= 255),
  czy TEXT COLLATE NOCASE CHECK(length(czy) <= 20),
  sfjc_zkk TEXT COLLATE NOCASE CHECK(length(sfjc_zkk) <= 10),
  xfcs TEXT COLLATE NOCASE CHECK(length(xfcs) <= 10),
  xb TEXT COLLATE NOCASE CHECK(length(xb) <= 8),
  nl REAL DEFAULT 0 CHECK(typeof(nl) IN ('integer', 'real', 'null')),
  gj TEXT COLLATE NOCASE CHECK(length(gj) <= 50),
  zw TEXT COLLATE NOCASE CHECK(length(zw) <= 20),
  Email TEXT COLLATE NOCASE CHECK(length(Email) <= 50),
  zz TEXT COLLATE NOCASE CHECK(length(zz) <= 50),
  gs TEXT COLLATE NOCASE CHECK(length(gs) <= 50),
  sj TEXT COLLATE NOCASE CHECK(length(sj) <= 30),
  cz TEXT COLLATE NOCASE CHECK(length(cz) <= 30),
  hjgw TEXT COLLATE NOCASE CHECK(length(hjgw) <= 30),
  kmc TEXT COLLATE NOCASE CHECK(length(kmc) <= 20),
  ssjs TEXT COLLATE NOCASE CHECK(length(ssjs) <= 2),
  pz1 TEXT COLLATE NOCASE CHECK(length(pz1) <= 50),
  pz2 TEXT COLLATE NOCASE CHECK(length(pz2) <= 50),
  pz3 TEXT COLLATE NOCASE CHECK(length(pz3) <= 50),
  pz4 TEXT COLLATE NOCASE CHECK(length(pz4) <= 50),
  pz5 TEXT COLLATE NOCASE CHECK(length(pz5) <= 50),
  pz6 TEXT COLLATE NOCASE CHECK(length(pz6) <= 50)
);

-- Timed consumption: prepaid timings and finished real-time timings.
CREATE TABLE card_js (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  kh TEXT COLLATE NOCASE CHECK(length(kh) <= 50),
  ckr TEXT COLLATE NOCASE CHECK(length(ckr) <= 50),
  xfje REAL DEFAULT 0 CHECK(typeof(xfje) IN ('integer', 'real', 'null') AND xfje = round(xfje, 4)),
  fth TEXT COLLATE NOCASE CHECK(length(fth) <= 30),
  ksxfsj TEXT CHECK(ksxfsj GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  jsxfsj TEXT CHECK(jsxfsj GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  yjssj TEXT CHECK(yjssj GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  tzjs TEXT COLLATE NOCASE CHECK(length(tzjs) <= 2),
  xfsj REAL DEFAULT 0 CHECK(typeof(xfsj) IN ('integer', 'real', 'null')),
  yjssj_sz REAL DEFAULT 0 CHECK(typeof(yjssj_sz) IN ('integer', 'real', 'null')),
  ssjs TEXT COLLATE NOCASE CHECK(length(ssjs) <= 2)
);

-- Real-time timings in progress.
CREATE TABLE card_ssjs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  kh TEXT COLLATE NOCASE CHECK(length(kh) <= 50),
  ckr TEXT COLLATE NOCASE CHECK(length(ckr) <= 50),
  fth TEXT COLLATE NOCASE CHECK(length(fth) <= 30),
  dj REAL DEFAULT 0 CHECK(typeof(dj) IN ('integer', 'real', 'null') AND dj = round(dj, 4)),
  ksxfsj TEXT CHECK(ksxfsj GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  pz1 TEXT COLLATE NOCASE CHECK(length(pz1) <= 50),
  pz2 TEXT COLLATE NOCASE CHECK(length(pz2) <= 50)
);

-- Lockers.
CREATE TABLE cwg (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  bm TEXT COLLATE NOCASE CHECK(length(bm) <= 20),
  mc TEXT COLLATE NOCASE CHECK(length(mc) <= 50),
  sfzy TEXT COLLATE NOCASE CHECK(length(sfzy) <= 2),
  zjje REAL DEFAULT 0 CHECK(typeof(zjje) IN ('integer', 'real', 'null') AND zjje = round(zjje, 4)),
  bz TEXT COLLATE NOCASE CHECK(length(bz) <= 255),
  kh TEXT COLLATE NOCASE CHECK(length(kh) <= 50),
  zyrq TEXT CHECK(zyrq GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]')
);

-- Rooms and tables, a tree of at most three levels. The name hplb is the key;
-- bh only orders the rows.
CREATE TABLE 房台号表 (
  bh INTEGER PRIMARY KEY AUTOINCREMENT,
  hplb TEXT COLLATE NOCASE NOT NULL UNIQUE CHECK(length(hplb) <= 50),
  csy TEXT COLLATE NOCASE CHECK(length(csy) <= 50),
  bs TEXT COLLATE NOCASE CHECK(length(bs) <= 3),
  dj REAL DEFAULT 0 CHECK(typeof(dj) IN ('integer', 'real', 'null') AND dj = round(dj, 4)),
  pz1 TEXT COLLATE NOCASE CHECK(length(pz1) <= 10),
  pz2 TEXT COLLATE NOCASE CHECK(length(pz2) <= 10) CHECK(pz2 <> ''),
  pz3 TEXT COLLATE NOCASE CHECK(length(pz3) <= 10) CHECK(pz3 <> ''),
  zt TEXT COLLATE NOCASE CHECK(length(zt) <= 8)
);

-- Goods categories, a tree of at most three levels.
CREATE TABLE hplbb (
  hplb TEXT COLLATE NOCASE CHECK(length(hplb) <= 50),
  csy TEXT COLLATE NOCASE CHECK(length(csy) <= 50),
  bs TEXT COLLATE NOCASE CHECK(length(bs) <= 3)
);

-- Goods for the points exchange.
CREATE TABLE 货品信息表 (
  bm TEXT COLLATE NOCASE NOT NULL PRIMARY KEY CHECK(length(bm) <= 10),
  jm TEXT COLLATE NOCASE CHECK(length(jm) <= 30),
  qm TEXT COLLATE NOCASE CHECK(length(qm) <= 50),
  xh TEXT COLLATE NOCASE CHECK(length(xh) <= 50),
  gg TEXT COLLATE NOCASE CHECK(length(gg) <= 50),
  dw TEXT COLLATE NOCASE CHECK(length(dw) <= 10),
  dj REAL DEFAULT 0 CHECK(typeof(dj) IN ('integer', 'real', 'null') AND dj = round(dj, 4)),
  rbdj REAL DEFAULT 0 CHECK(typeof(rbdj) IN ('integer', 'real', 'null') AND rbdj = round(rbdj, 4)),
  cshw TEXT COLLATE NOCASE CHECK(length(cshw) <= 30),
  sslb TEXT COLLATE NOCASE CHECK(length(sslb) <= 30),
  jjsx INTEGER DEFAULT 0 CHECK(typeof(jjsx) IN ('integer', 'null')),
  jjxx INTEGER DEFAULT 0 CHECK(typeof(jjxx) IN ('integer', 'null')),
  bz TEXT COLLATE NOCASE CHECK(length(bz) <= 255),
  py TEXT COLLATE NOCASE CHECK(length(py) <= 15),
  dhjf REAL DEFAULT 0 CHECK(typeof(dhjf) IN ('integer', 'real', 'null'))
);

-- Points-exchange bill headers.
CREATE TABLE 积分出库信息表 (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  djbh TEXT COLLATE NOCASE CHECK(length(djbh) <= 20),
  bh INTEGER DEFAULT 0 CHECK(typeof(bh) IN ('integer', 'null')),
  rdrq TEXT CHECK(rdrq GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  dwjc TEXT COLLATE NOCASE CHECK(length(dwjc) <= 50),
  jsr TEXT COLLATE NOCASE CHECK(length(jsr) <= 20),
  ckmc TEXT COLLATE NOCASE CHECK(length(ckmc) <= 30),
  zy TEXT COLLATE NOCASE CHECK(length(zy) <= 250),
  czy TEXT COLLATE NOCASE CHECK(length(czy) <= 20),
  hjsl REAL DEFAULT 0 CHECK(typeof(hjsl) IN ('integer', 'real', 'null')),
  hjje REAL DEFAULT 0 CHECK(typeof(hjje) IN ('integer', 'real', 'null')),
  shbz TEXT COLLATE NOCASE CHECK(length(shbz) <= 20),
  djlx TEXT COLLATE NOCASE CHECK(length(djlx) <= 30)
);

-- Points-exchange bill lines, joined to the header by djbh.
CREATE TABLE 积分出库信息详表 (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  djbh TEXT COLLATE NOCASE CHECK(length(djbh) <= 20),
  rdrq TEXT CHECK(rdrq GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  dwjc TEXT COLLATE NOCASE CHECK(length(dwjc) <= 50),
  jsr TEXT COLLATE NOCASE CHECK(length(jsr) <= 20),
  ckmc TEXT COLLATE NOCASE CHECK(length(ckmc) <= 30),
  zy TEXT COLLATE NOCASE CHECK(length(zy) <= 250),
  bm TEXT COLLATE NOCASE CHECK(length(bm) <= 30),
  jm TEXT COLLATE NOCASE CHECK(length(jm) <= 30),
  xh TEXT COLLATE NOCASE CHECK(length(xh) <= 50),
  gg TEXT COLLATE NOCASE CHECK(length(gg) <= 50),
  dw TEXT COLLATE NOCASE CHECK(length(dw) <= 10),
  sl REAL NOT NULL DEFAULT 0 CHECK(typeof(sl) IN ('integer', 'real', 'null')),
  chdj REAL DEFAULT 0 CHECK(typeof(chdj) IN ('integer', 'real', 'null')),
  je REAL DEFAULT 0 CHECK(typeof(je) IN ('integer', 'real', 'null')),
  hw TEXT COLLATE NOCASE CHECK(length(hw) <= 50),
  czy TEXT COLLATE NOCASE CHECK(length(czy) <= 20),
  rkbz TEXT CHECK(rkbz <> ''),
  djlx TEXT COLLATE NOCASE CHECK(length(djlx) <= 30),
  shbz TEXT COLLATE NOCASE CHECK(length(shbz) <= 20)
);

-- Global settings, exactly one row.
CREATE TABLE cssd (
  kjyy TEXT COLLATE NOCASE CHECK(length(kjyy) <= 50),
  sysx TEXT COLLATE NOCASE CHECK(length(sysx) <= 50),
  xfdy TEXT COLLATE NOCASE CHECK(length(xfdy) <= 50),
  xfsm TEXT COLLATE NOCASE CHECK(length(xfsm) <= 50),
  krlx TEXT COLLATE NOCASE CHECK(length(krlx) <= 50),
  jsxftx INTEGER CHECK(jsxftx IN (0, 1)),
  fs TEXT COLLATE NOCASE CHECK(length(fs) <= 4),
  sj REAL DEFAULT 0 CHECK(typeof(sj) IN ('integer', 'real', 'null')),
  sjdw TEXT COLLATE NOCASE CHECK(length(sjdw) <= 4),
  jgtx REAL DEFAULT 0 CHECK(typeof(jgtx) IN ('integer', 'real', 'null')),
  zdjsjs TEXT COLLATE NOCASE CHECK(length(zdjsjs) <= 2),
  czyyytx TEXT COLLATE NOCASE CHECK(length(czyyytx) <= 2),
  txyy TEXT COLLATE NOCASE CHECK(length(txyy) <= 255),
  ssjs INTEGER CHECK(ssjs IN (0, 1)),
  ycyjsdhk TEXT COLLATE NOCASE CHECK(length(ycyjsdhk) <= 5),
  ycssjsdhk TEXT COLLATE NOCASE CHECK(length(ycssjsdhk) <= 5),
  ycjfxfdhk TEXT COLLATE NOCASE CHECK(length(ycjfxfdhk) <= 5),
  yckjcz TEXT COLLATE NOCASE CHECK(length(yckjcz) <= 5),
  aczcsxs TEXT COLLATE NOCASE CHECK(length(aczcsxs) <= 5),
  tcsxsbfdhk TEXT COLLATE NOCASE CHECK(length(tcsxsbfdhk) <= 5),
  pz1 TEXT COLLATE NOCASE CHECK(length(pz1) <= 30),
  pz2 TEXT COLLATE NOCASE CHECK(length(pz2) <= 30),
  pz3 TEXT COLLATE NOCASE CHECK(length(pz3) <= 30),
  pz4 TEXT COLLATE NOCASE CHECK(length(pz4) <= 50),
  pz5 TEXT COLLATE NOCASE CHECK(length(pz5) <= 50),
  pz6 TEXT COLLATE NOCASE CHECK(length(pz6) <= 50),
  pz7 TEXT COLLATE NOCASE CHECK(length(pz7) <= 50),
  pz8 TEXT COLLATE NOCASE CHECK(length(pz8) <= 50)
);

-- Timing-reminder settings, one row per operator.
CREATE TABLE cssd_jsxf (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  yhmc TEXT COLLATE NOCASE CHECK(length(yhmc) <= 50),
  kjyy TEXT COLLATE NOCASE CHECK(length(kjyy) <= 50),
  sysx TEXT COLLATE NOCASE CHECK(length(sysx) <= 50),
  xfdy TEXT COLLATE NOCASE CHECK(length(xfdy) <= 50),
  xfsm TEXT COLLATE NOCASE CHECK(length(xfsm) <= 50),
  krlx TEXT COLLATE NOCASE CHECK(length(krlx) <= 50),
  ssje TEXT COLLATE NOCASE CHECK(length(ssje) <= 50),
  jets TEXT COLLATE NOCASE CHECK(length(jets) <= 50),
  mxf REAL DEFAULT 0 CHECK(typeof(mxf) IN ('integer', 'real', 'null')),
  zkjd REAL DEFAULT 0 CHECK(typeof(zkjd) IN ('integer', 'real', 'null')),
  zdzk REAL DEFAULT 0 CHECK(typeof(zdzk) IN ('integer', 'real', 'null')),
  jsxftx INTEGER CHECK(jsxftx IN (0, 1)),
  fs TEXT COLLATE NOCASE CHECK(length(fs) <= 4),
  sj REAL DEFAULT 0 CHECK(typeof(sj) IN ('integer', 'real', 'null')),
  sjdw TEXT COLLATE NOCASE CHECK(length(sjdw) <= 4),
  jgtx REAL DEFAULT 0 CHECK(typeof(jgtx) IN ('integer', 'real', 'null')),
  zdjsjs TEXT COLLATE NOCASE CHECK(length(zdjsjs) <= 2),
  czyyytx TEXT COLLATE NOCASE CHECK(length(czyyytx) <= 2),
  txyy TEXT COLLATE NOCASE CHECK(length(txyy) <= 255),
  pz1 TEXT COLLATE NOCASE CHECK(length(pz1) <= 30),
  pz2 TEXT COLLATE NOCASE CHECK(length(pz2) <= 30),
  pz3 TEXT COLLATE NOCASE CHECK(length(pz3) <= 30),
  pz4 TEXT COLLATE NOCASE CHECK(length(pz4) <= 50),
  pz5 TEXT COLLATE NOCASE CHECK(length(pz5) <= 50),
  pz6 TEXT COLLATE NOCASE CHECK(length(pz6) <= 50),
  pz7 TEXT COLLATE NOCASE CHECK(length(pz7) <= 50),
  pz8 TEXT COLLATE NOCASE CHECK(length(pz8) <= 50)
);

-- Operators. The password column holds a salted hash (or the plain text
-- of a delivered operator until the password is next written).
CREATE TABLE yhzl (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  yhmc TEXT COLLATE NOCASE CHECK(length(yhmc) <= 50) CHECK(yhmc <> ''),
  mm TEXT COLLATE NOCASE CHECK(length(mm) <= 50),
  bz TEXT COLLATE NOCASE CHECK(length(bz) <= 255)
);

-- Operator rights, one row per operator and right; only pd 'true' grants.
CREATE TABLE yhqxb (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  yhmc TEXT COLLATE NOCASE CHECK(length(yhmc) <= 20),
  yhqx TEXT COLLATE NOCASE CHECK(length(yhqx) <= 20),
  pd TEXT COLLATE NOCASE CHECK(length(pd) <= 10)
);

-- The basic lists, one value per row in exactly one of the six list columns.
CREATE TABLE jbzl (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  bh TEXT COLLATE NOCASE CHECK(length(bh) <= 10),
  lx TEXT COLLATE NOCASE CHECK(length(lx) <= 16),
  krlx TEXT COLLATE NOCASE CHECK(length(krlx) <= 50),
  xfsm TEXT COLLATE NOCASE CHECK(length(xfsm) <= 50),
  gj TEXT COLLATE NOCASE CHECK(length(gj) <= 50),
  zw TEXT COLLATE NOCASE CHECK(length(zw) <= 50),
  hjgw TEXT COLLATE NOCASE CHECK(length(hjgw) <= 50),
  kmc TEXT COLLATE NOCASE CHECK(length(kmc) <= 50),
  bz TEXT COLLATE NOCASE CHECK(length(bz) <= 255)
);

-- Older single lists, unused.
CREATE TABLE krlx (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  bh INTEGER DEFAULT 0 CHECK(typeof(bh) IN ('integer', 'null')),
  krlx TEXT COLLATE NOCASE CHECK(length(krlx) <= 50),
  bz TEXT COLLATE NOCASE CHECK(length(bz) <= 255) CHECK(bz <> '')
);

CREATE TABLE xfsm (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  bh INTEGER DEFAULT 0 CHECK(typeof(bh) IN ('integer', 'null')),
  xfsm TEXT COLLATE NOCASE CHECK(length(xfsm) <= 50),
  bz TEXT COLLATE NOCASE CHECK(length(bz) <= 255)
);

-- The venue's data, one row.
CREATE TABLE 系统信息表 (
  yhmc TEXT COLLATE NOCASE CHECK(length(yhmc) <= 30),
  sjlj TEXT COLLATE NOCASE CHECK(length(sjlj) <= 255),
  ksmc TEXT COLLATE NOCASE CHECK(length(ksmc) <= 100),
  tel TEXT COLLATE NOCASE CHECK(length(tel) <= 50),
  fax TEXT COLLATE NOCASE CHECK(length(fax) <= 50),
  dz TEXT COLLATE NOCASE CHECK(length(dz) <= 150),
  yb TEXT COLLATE NOCASE CHECK(length(yb) <= 6),
  bz TEXT COLLATE NOCASE CHECK(length(bz) <= 200),
  xsdcd TEXT COLLATE NOCASE CHECK(length(xsdcd) <= 10) CHECK(xsdcd <> ''),
  fkc TEXT COLLATE NOCASE CHECK(length(fkc) <= 20),
  sffs TEXT COLLATE NOCASE CHECK(length(sffs) <= 50),
  shf TEXT COLLATE NOCASE CHECK(length(shf) <= 20),
  hpcx TEXT COLLATE NOCASE CHECK(length(hpcx) <= 30),
  sfgz TEXT COLLATE NOCASE CHECK(length(sfgz) <= 30),
  gzqx TEXT COLLATE NOCASE CHECK(length(gzqx) <= 30)
);

-- Quick-operation counts, one row per command and operator.
CREATE TABLE kjcz (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  cz_name TEXT COLLATE NOCASE CHECK(length(cz_name) <= 10),
  cz_caption TEXT COLLATE NOCASE CHECK(length(cz_caption) <= 30),
  cz_user TEXT COLLATE NOCASE CHECK(length(cz_user) <= 20),
  cz_cs INTEGER DEFAULT 0 CHECK(typeof(cz_cs) IN ('integer', 'null')),
  pz1 TEXT COLLATE NOCASE CHECK(length(pz1) <= 30),
  pz2 TEXT COLLATE NOCASE CHECK(length(pz2) <= 30)
);

-- Commands used in the current run.
CREATE TABLE kjcz_date (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  cz_name TEXT COLLATE NOCASE CHECK(length(cz_name) <= 10),
  cz_caption TEXT COLLATE NOCASE CHECK(length(cz_caption) <= 20),
  cz_user TEXT COLLATE NOCASE CHECK(length(cz_user) <= 20),
  cz_cs INTEGER DEFAULT 0 CHECK(typeof(cz_cs) IN ('integer', 'null')),
  cz_date TEXT CHECK(cz_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  pz1 TEXT COLLATE NOCASE CHECK(length(pz1) <= 30),
  pz2 TEXT COLLATE NOCASE CHECK(length(pz2) <= 30)
);

-- One row per use of a command.
CREATE TABLE kjczmxb (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  cz_name TEXT COLLATE NOCASE CHECK(length(cz_name) <= 10),
  cz_caption TEXT COLLATE NOCASE CHECK(length(cz_caption) <= 30),
  cz_user TEXT COLLATE NOCASE CHECK(length(cz_user) <= 20),
  cz_date TEXT CHECK(cz_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
  pz1 TEXT COLLATE NOCASE CHECK(length(pz1) <= 30),
  pz2 TEXT COLLATE NOCASE CHECK(length(pz2) <= 30)
);

-- Queue of the sound files of a spoken card number.
CREATE TABLE yyb (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  lj TEXT COLLATE NOCASE CHECK(length(lj) <= 60)
);

CREATE TABLE 日期表 (
  date1 TEXT COLLATE NOCASE CHECK(length(date1) <= 50),
  date2 TEXT COLLATE NOCASE CHECK(length(date2) <= 50)
);

-- Unused tables.
CREATE TABLE card_xfhz (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  xh INTEGER CHECK(typeof(xh) IN ('integer', 'null')),
  kh TEXT COLLATE NOCASE CHECK(length(kh) <= 50),
  ckr TEXT COLLATE NOCASE CHECK(length(ckr) <= 50),
  gklx TEXT COLLATE NOCASE CHECK(length(gklx) <= 50),
  xfcs INTEGER CHECK(typeof(xfcs) IN ('integer', 'null')),
  ckcs INTEGER CHECK(typeof(ckcs) IN ('integer', 'null')),
  xfje REAL CHECK(typeof(xfje) IN ('integer', 'real', 'null') AND xfje = round(xfje, 4)),
  ckje REAL CHECK(typeof(ckje) IN ('integer', 'real', 'null') AND ckje = round(ckje, 4)),
  jcje REAL CHECK(typeof(jcje) IN ('integer', 'real', 'null') AND jcje = round(jcje, 4))
);

CREATE TABLE ckjr (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  kh TEXT COLLATE NOCASE CHECK(length(kh) <= 50),
  ckr TEXT COLLATE NOCASE CHECK(length(ckr) <= 50),
  kzje REAL CHECK(typeof(kzje) IN ('integer', 'real', 'null') AND kzje = round(kzje, 4)),
  ckje REAL CHECK(typeof(ckje) IN ('integer', 'real', 'null') AND ckje = round(ckje, 4)),
  hjje REAL CHECK(typeof(hjje) IN ('integer', 'real', 'null') AND hjje = round(hjje, 4)),
  cksj TEXT CHECK(cksj GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]')
);

CREATE TABLE sjbf (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  bfmc TEXT COLLATE NOCASE CHECK(length(bfmc) <= 50),
  bflj TEXT COLLATE NOCASE CHECK(length(bflj) <= 255),
  bfrq TEXT CHECK(bfrq GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]')
);

-- Indexes for the query windows and the look-ups by card.
CREATE INDEX card_xf_xfrq ON card_xf (xfrq);
CREATE INDEX card_xf_xfrqrq ON card_xf (xfrqrq);
CREATE INDEX card_xf_kh_xfrqrq ON card_xf (kh, xfrqrq);
CREATE INDEX card_xf_ckr ON card_xf (ckr);
CREATE INDEX card_xgjr_kh ON card_XGJR (kh);
CREATE INDEX card_xgjr_ckr ON card_XGJR (ckr);
CREATE INDEX card_xgjr_czy ON card_XGJR (czy);
CREATE INDEX card_xgjr_xgsj ON card_XGJR (xgsj);
CREATE INDEX card_skrq ON card (skrq);
CREATE INDEX card_dqrq ON card (dqrq);
CREATE INDEX card_gksr ON card (gksr);
CREATE INDEX card_zjxfrq ON card (zjxfrq);
CREATE INDEX card_zjckrq ON card (zjckrq);
CREATE INDEX card_zt ON card (zt);
CREATE INDEX card_ckr ON card (ckr);
CREATE INDEX card_xqxf_dqrq ON card (xqxf, dqrq);
CREATE INDEX card_sfsdck ON card (sfsdck);
CREATE INDEX card_js_kh ON card_js (kh);
CREATE INDEX card_js_ksxfsj ON card_js (ksxfsj);
CREATE INDEX card_js_running ON card_js (tzjs, ssjs, yjssj_sz);
CREATE INDEX cwg_bm ON cwg (bm);
CREATE INDEX cwg_kh ON cwg (kh);
CREATE INDEX 积分出库信息表_dwjc ON 积分出库信息表 (dwjc);
CREATE INDEX 积分出库信息表_djbh ON 积分出库信息表 (djbh);
CREATE INDEX 积分出库信息表_rdrq ON 积分出库信息表 (rdrq);
CREATE INDEX 积分出库信息表_hjje ON 积分出库信息表 (hjje);
CREATE INDEX 积分出库信息详表_djbh ON 积分出库信息详表 (djbh);
CREATE INDEX 积分出库信息详表_rdrq ON 积分出库信息详表 (rdrq);
CREATE INDEX 积分出库信息详表_bm_rdrq ON 积分出库信息详表 (bm, rdrq);
CREATE INDEX cssd_jsxf_id ON cssd_jsxf (id);
-- Delivered rows.
INSERT INTO yhzl (yhmc, mm) VALUES ('超级管理员', ''), ('营业员', '');

-- Rights of the built-in operator (n22 appears twice, as delivered).
INSERT INTO yhqxb (yhmc, yhqx, pd) VALUES
  ('超级管理员', 'n1', 'true'), ('超级管理员', 'n2', 'true'), ('超级管理员', 'n3', 'true'), ('超级管理员', 'n4', 'true'),
  ('超级管理员', 'n5', 'true'), ('超级管理员', 'n6', 'true'), ('超级管理员', 'n7', 'true'), ('超级管理员', 'n8', 'true'),
  ('超级管理员', 'n9', 'true'), ('超级管理员', 'n10', 'true'), ('超级管理员', 'n11', 'true'), ('超级管理员', 'n12', 'true'),
  ('超级管理员', 'n13', 'true'), ('超级管理员', 'n14', 'true'), ('超级管理员', 'n15', 'true'), ('超级管理员', 'n16', 'true'),
  ('超级管理员', 'n17', 'true'), ('超级管理员', 'n18', 'true'), ('超级管理员', 'n19', 'true'), ('超级管理员', 'n20', 'true'),
  ('超级管理员', 'n21', 'true'), ('超级管理员', 'n22', 'true'), ('超级管理员', 'n22', 'true'), ('超级管理员', 'n23', 'true'),
  ('超级管理员', 'n24', 'true'), ('超级管理员', 'n25', 'true'), ('超级管理员', 'n26', 'true'), ('超级管理员', 'n27', 'true'),
  ('超级管理员', 'n28', 'true'), ('超级管理员', 'n29', 'true'), ('超级管理员', 'n30', 'true'), ('超级管理员', 'n31', 'true'),
  ('超级管理员', 'n32', 'true'), ('超级管理员', 'n33', 'true'), ('超级管理员', 'n34', 'true'), ('超级管理员', 'n35', 'true'),
  ('超级管理员', 'n36', 'true'), ('超级管理员', 'n37', 'true'), ('超级管理员', 'n38', 'true'), ('超级管理员', 'n39', 'true'),
  ('超级管理员', 'n40', 'true'), ('超级管理员', 'n41', 'true'), ('超级管理员', 'n42', 'true'), ('超级管理员', 'n43', 'true'),
  ('超级管理员', 'n44', 'true'), ('超级管理员', 'n45', 'true'), ('超级管理员', 'n46', 'true'), ('超级管理员', 'n47', 'true'),
  ('超级管理员', 'n48', 'true'), ('超级管理员', 'n49', 'true'), ('超级管理员', 'n50', 'true'), ('超级管理员', 'n51', 'true'),
  ('超级管理员', 'n52', 'true'), ('超级管理员', 'n53', 'true'), ('超级管理员', 'n54', 'true'), ('超级管理员', 'n55', 'true'),
  ('超级管理员', 'n56', 'true'), ('超级管理员', 'n57', 'true'), ('超级管理员', 'n58', 'true'), ('超级管理员', 'n59', 'true'),
  ('超级管理员', 'n60', 'true'), ('超级管理员', 'n61', 'true'), ('超级管理员', 'n62', 'true'), ('超级管理员', 'n63', 'true'),
  ('超级管理员', 'n64', 'true'), ('超级管理员', 'n65', 'true'), ('超级管理员', 'n66', 'true'), ('超级管理员', 'n67', 'true'),
  ('超级管理员', 'n68', 'true'), ('超级管理员', 'n69', 'true'), ('超级管理员', 'n70', 'true'), ('超级管理员', 'n71', 'true'),
  ('超级管理员', 'n72', 'true'), ('超级管理员', 'n73', 'true'), ('超级管理员', 'n74', 'true'), ('超级管理员', 'n75', 'true'),
  ('超级管理员', 'n76', 'true'), ('超级管理员', 'n77', 'true'), ('超级管理员', 'n78', 'true'), ('超级管理员', 'n79', 'true'),
  ('超级管理员', 'n80', 'true');

INSERT INTO yhqxb (yhmc, yhqx, pd) VALUES
  ('营业员', 'n1', 'false'), ('营业员', 'n2', 'false'), ('营业员', 'n3', 'false'), ('营业员', 'n4', 'true'),
  ('营业员', 'n5', 'true'), ('营业员', 'n6', 'false'), ('营业员', 'n7', 'true'), ('营业员', 'n8', 'true'),
  ('营业员', 'n9', 'true'), ('营业员', 'n10', 'false'), ('营业员', 'n11', 'false'), ('营业员', 'n12', 'false'),
  ('营业员', 'n13', 'true'), ('营业员', 'n14', 'false'), ('营业员', 'n15', 'true'), ('营业员', 'n16', 'true'),
  ('营业员', 'n17', 'true'), ('营业员', 'n18', 'false'), ('营业员', 'n19', 'false'), ('营业员', 'n20', 'true'),
  ('营业员', 'n21', 'true'), ('营业员', 'n22', 'false'), ('营业员', 'n23', 'false'), ('营业员', 'n24', 'true'),
  ('营业员', 'n25', 'true'), ('营业员', 'n26', 'true'), ('营业员', 'n27', 'false'), ('营业员', 'n28', 'false'),
  ('营业员', 'n29', 'false'), ('营业员', 'n30', 'false'), ('营业员', 'n31', 'true'), ('营业员', 'n32', 'false'),
  ('营业员', 'n33', 'true'), ('营业员', 'n34', 'true'), ('营业员', 'n35', 'true'), ('营业员', 'n36', 'true'),
  ('营业员', 'n37', 'true'), ('营业员', 'n38', 'true'), ('营业员', 'n39', 'true'), ('营业员', 'n40', 'false'),
  ('营业员', 'n41', 'false'), ('营业员', 'n42', 'true'), ('营业员', 'n43', 'true'), ('营业员', 'n44', 'true'),
  ('营业员', 'n45', 'false'), ('营业员', 'n46', 'true'), ('营业员', 'n47', 'true'), ('营业员', 'n48', 'true'),
  ('营业员', 'n49', 'true'), ('营业员', 'n50', 'true'), ('营业员', 'n51', 'false'), ('营业员', 'n52', 'true'),
  ('营业员', 'n53', 'true'), ('营业员', 'n54', 'true'), ('营业员', 'n55', 'true'), ('营业员', 'n56', 'true'),
  ('营业员', 'n57', 'true'), ('营业员', 'n58', 'true'), ('营业员', 'n59', 'false'), ('营业员', 'n60', 'true'),
  ('营业员', 'n61', 'false'), ('营业员', 'n62', 'false'), ('营业员', 'n63', 'false'), ('营业员', 'n64', 'false'),
  ('营业员', 'n65', 'false'), ('营业员', 'n66', 'true'), ('营业员', 'n67', 'false'), ('营业员', 'n68', 'false'),
  ('营业员', 'n69', 'false'), ('营业员', 'n70', 'false'), ('营业员', 'n71', 'false'), ('营业员', 'n72', 'false'),
  ('营业员', 'n73', 'false'), ('营业员', 'n74', 'false'), ('营业员', 'n75', 'false'), ('营业员', 'n76', 'false'),
  ('营业员', 'n77', 'false'), ('营业员', 'n78', 'false'), ('营业员', 'n79', 'false'), ('营业员', 'n80', 'false'),
  ('营业员', 'n81', 'false'), ('营业员', 'n82', 'false'), ('营业员', 'n83', 'false'), ('营业员', 'n84', 'false'),
  ('营业员', 'n85', 'false'), ('营业员', 'n86', 'false'), ('营业员', 'n87', 'false'), ('营业员', 'n88', 'false'),
  ('营业员', 'n89', 'false'), ('营业员', 'n90', 'false'), ('营业员', 'n91', 'false'), ('营业员', 'n92', 'false'),
  ('营业员', 'n93', 'false'), ('营业员', 'n94', 'false'), ('营业员', 'n95', 'false'), ('营业员', 'n96', 'false'),
  ('营业员', 'n97', 'false'), ('营业员', 'n98', 'false'), ('营业员', 'n99', 'false'), ('营业员', 'n100', 'false'),
  ('营业员', 'n001', 'true'), ('营业员', 'n002', 'true'), ('营业员', 'n003', 'false'), ('营业员', 'n004', 'true'),
  ('营业员', 'n005', 'true'), ('营业员', 'n006', 'true'), ('营业员', 'n007', 'false'), ('营业员', 'n008', 'false'),
  ('营业员', 'n009', 'false'), ('营业员', 'n0010', 'false');

INSERT INTO cssd (kjyy, sysx, xfdy, xfsm, krlx, jsxftx, fs, sj, sjdw, jgtx, zdjsjs, czyyytx, txyy, ssjs,
                  ycyjsdhk, ycssjsdhk, ycjfxfdhk, yckjcz, aczcsxs, tcsxsbfdhk, pz1, pz2, pz3,
                  pz4, pz5, pz6, pz7, pz8)
VALUES ('false', NULL, 'false', '', '', 0, NULL, 0, NULL, 0, NULL, NULL, NULL, 0,
        'false', 'false', 'false', 'false', 'false', 'true', '磁卡消费小票', '保存好小票，以备查询。', '',
        NULL, NULL, NULL, NULL, NULL);

INSERT INTO cssd_jsxf (yhmc, jsxftx, fs, sj, sjdw, jgtx, zdjsjs, czyyytx, txyy) VALUES
  ('超级管理员', 0, '提前', 5, '分钟', 3, '否', '是', ''),
  ('营业员', 0, '提前', 5, '分钟', 1, '否', '是', '');

-- The basic lists, each in bh order.
INSERT INTO jbzl (bh, krlx) VALUES ('1', '固定客户');
INSERT INTO jbzl (bh, xfsm) VALUES ('1', '现金'), ('2', '代金券'), ('3', '储值卡'), ('4', '其它');
INSERT INTO jbzl (bh, gj) VALUES ('1', '中国');
INSERT INTO jbzl (bh, zw) VALUES ('1', '经理'), ('2', '前台');
INSERT INTO jbzl (bh, kmc) VALUES ('1', '会员卡'), ('2', '储值卡'), ('3', '贵宾卡'), ('4', '金卡'), ('5', '银卡');
INSERT INTO jbzl (bh, hjgw) VALUES ('1', '顾问甲');

INSERT INTO 系统信息表 (yhmc, ksmc, tel, fax, dz, yb)
VALUES ('超级管理员', '示例会所', '000-00000000', '000-00000000', '示例路1号', '000000');

COMMIT;
