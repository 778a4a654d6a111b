-- VekDB.db: the shop database of the customer-and-sales module.
--
-- Loaded once into an empty database (then seed.sql). Every statement the module runs
-- binds its values with "?"; nothing here depends on values being formatted into SQL.
--
-- Conventions:
--  * Dates and times are text "yyyy-MM-dd HH:mm:ss"; date-only columns hold the first ten
--    characters. Empty text ('') means "not set".
--  * ID columns are integer keys the database assigns (AUTOINCREMENT, so sqlite_sequence
--    holds the last one); business keys (codes, FileKey, CardID, ...) are text.
--  * Counters, amounts and flags start at 0 and texts at '' unless a column says otherwise.
--  * Table and column names are matched without regard to case by SQLite.

-- ============================================================================
-- Customers, contacts and customer care
-- ============================================================================

-- Customers (CustType 1) and suppliers (CustType 2). CustCode is the text key and the
-- number of the customer's own member card. Owed = CurAmount + InitAmount, prepaid =
-- BalanceAmount + InitBalAmount. Email holds the mobile number; VipTypeID is the ID of the
-- category in T_VipLevelSet, as text.
CREATE TABLE T_Customer (
  ID            INTEGER PRIMARY KEY AUTOINCREMENT,
  Addr          TEXT DEFAULT '',
  Area          TEXT DEFAULT '',
  BalanceAmount REAL DEFAULT 0,
  BirthDay      TEXT DEFAULT '',
  ClientNo      TEXT DEFAULT '',
  ContactList   TEXT DEFAULT '',
  CreateDate    TEXT DEFAULT '',
  CurAmount     REAL DEFAULT 0,
  CurID         TEXT DEFAULT '',
  CurName       TEXT DEFAULT '',
  CurScore      REAL DEFAULT 0,
  CustCode      TEXT DEFAULT '',
  CustName      TEXT DEFAULT '',
  CustPhotoID   INTEGER DEFAULT 0,
  CustPhotoName TEXT DEFAULT '',
  CustType      INTEGER DEFAULT 1,
  Discount      REAL DEFAULT 100,
  Email         TEXT DEFAULT '',
  Fax           TEXT DEFAULT '',
  InitAmount    REAL DEFAULT 0,
  InitBalAmount REAL DEFAULT 0,
  InitScore     REAL DEFAULT 0,
  InvoiceName   TEXT DEFAULT '',
  IsClient      INTEGER DEFAULT 0,
  IsDelete      INTEGER DEFAULT 0,
  IsDisable     INTEGER DEFAULT 0,
  LastCommDate  TEXT DEFAULT '',
  LastSaleDate  TEXT DEFAULT '',
  NextCommDate  TEXT DEFAULT '',
  OrderDays     INTEGER DEFAULT 0,
  ParentCode    TEXT DEFAULT '',
  PaymentTime   INTEGER DEFAULT 0,
  PersonNo      TEXT DEFAULT '',
  PostCode      TEXT DEFAULT '',
  QQ            TEXT DEFAULT '',
  Remark        TEXT DEFAULT '',
  ScoreType     INTEGER DEFAULT 0,
  SearchCode    TEXT DEFAULT '',
  Sex           INTEGER DEFAULT 0,
  StaticAmount  REAL DEFAULT 0,
  TaxRate       REAL DEFAULT 0,
  Tel           TEXT DEFAULT '',
  UpdateDate    TEXT DEFAULT '',
  UserID        INTEGER DEFAULT 0,
  VipCard       TEXT DEFAULT '',
  VipTypeID     TEXT DEFAULT '',
  VipTypeName   TEXT DEFAULT ''
);

-- Contact persons of a customer (CompanyCode/CompanyName name the customer).
CREATE TABLE T_Contact (
  ID           INTEGER PRIMARY KEY AUTOINCREMENT,
  BaseTypeName TEXT DEFAULT '',
  CompanyCode  TEXT DEFAULT '',
  CompanyName  TEXT DEFAULT '',
  ContactBirth TEXT DEFAULT '',
  ContactName  TEXT DEFAULT '',
  ContactPhone TEXT DEFAULT '',
  ContactQQ    TEXT DEFAULT '',
  IsChecked    INTEGER DEFAULT 0,
  IsSendMsg    INTEGER DEFAULT 0,
  SearchCode   TEXT DEFAULT ''
);

-- Membership of a contact in a named contact group.
CREATE TABLE T_ContactGroup (
  ID           INTEGER PRIMARY KEY AUTOINCREMENT,
  BaseTypeName TEXT DEFAULT '',
  ContactID    INTEGER DEFAULT 0
);

-- Communication log. ComDate is the next planned contact, LastUpdateDate holds the
-- communication type, Status 0 pending, 1 processed.
CREATE TABLE T_Communicate (
  ID             INTEGER PRIMARY KEY AUTOINCREMENT,
  BillCode       TEXT DEFAULT '',
  ComAfter       TEXT DEFAULT '',
  ComContent     TEXT DEFAULT '',
  ComDate        TEXT DEFAULT '',
  CompanyCode    TEXT DEFAULT '',
  CompanyName    TEXT DEFAULT '',
  ContactID      INTEGER DEFAULT 0,
  ContactName    TEXT DEFAULT '',
  ContactTel     TEXT DEFAULT '',
  CreateDate     TEXT DEFAULT '',
  EmployeeID     INTEGER DEFAULT 0,
  EmployeeName   TEXT DEFAULT '',
  FileKey        TEXT DEFAULT '',
  LastUpdateDate TEXT DEFAULT '',
  Status         INTEGER DEFAULT 0
);

-- Customer memo fields; rows with CustID '0' are the template for every customer.
CREATE TABLE T_CustData (
  ID         INTEGER PRIMARY KEY AUTOINCREMENT,
  AdviserID  INTEGER DEFAULT 0,
  CreateDate TEXT DEFAULT '',
  CustID     TEXT DEFAULT '',
  DataName   TEXT DEFAULT '',
  DataType   TEXT DEFAULT '',
  DataVal    TEXT DEFAULT '',
  UpdateDate TEXT DEFAULT '',
  UserID     INTEGER DEFAULT 0
);

-- Price rule of a customer: sale type (1 retail, 2 wholesale), price source, discount.
CREATE TABLE T_CustomerPriceSet (
  ID              INTEGER PRIMARY KEY AUTOINCREMENT,
  CompanyCode     TEXT DEFAULT '',
  CompanyName     TEXT DEFAULT '',
  CompanySaleType INTEGER DEFAULT 1,
  CompanyType     INTEGER DEFAULT 1,
  DiscountRate    REAL DEFAULT 1,
  PriceSet        INTEGER DEFAULT 1
);

-- General dictionary, grouped by BaseType (6 sources, 7 occupations, 8 regions, 9-11 list
-- presets, 12 touch-till remark items, 13 product styles, 14 sizes, 15 communication types).
CREATE TABLE T_BaseData (
  ID           INTEGER PRIMARY KEY AUTOINCREMENT,
  BaseName     TEXT DEFAULT '',
  BaseType     INTEGER DEFAULT 0,
  BaseTypeName TEXT DEFAULT '',
  IsDelete     INTEGER DEFAULT 0,
  SearchCode   TEXT DEFAULT ''
);

-- Appointments of customers with staff; Status 0 not reminded, 1 reminder sent.
CREATE TABLE T_CustAppointment (
  ID              INTEGER PRIMARY KEY AUTOINCREMENT,
  AppointmentDate TEXT DEFAULT '',
  CreateDate      TEXT DEFAULT '',
  CustName        TEXT DEFAULT '',
  EmpName         TEXT DEFAULT '',
  Remark          TEXT DEFAULT '',
  Status          INTEGER DEFAULT 0,
  TimeFrom        TEXT DEFAULT '',
  TimeTo          TEXT DEFAULT '',
  UpdateDate      TEXT DEFAULT ''
);

-- Follow-up calls after a care record.
CREATE TABLE T_Callback (
  ID              INTEGER PRIMARY KEY AUTOINCREMENT,
  CallbackContent TEXT DEFAULT '',
  CallbackDate    TEXT DEFAULT '',
  CallbackID      TEXT DEFAULT '',
  CallBackUserID  TEXT DEFAULT '',
  CreateDate      TEXT DEFAULT '',
  CSRecordID      TEXT DEFAULT '',
  CustID          TEXT DEFAULT '',
  Remark          TEXT DEFAULT '',
  UpdateDate      TEXT DEFAULT '',
  UserID          TEXT DEFAULT ''
);

-- Eyeglass fittings: one row per section of a fitting, GlassesInfo a JSON object.
CREATE TABLE T_GlassesHistory (
  ID              INTEGER PRIMARY KEY AUTOINCREMENT,
  BillCode        TEXT DEFAULT '',
  CompanyCode     TEXT DEFAULT '',
  CompanyName     TEXT DEFAULT '',
  CreateDate      TEXT DEFAULT '',
  FileKey         TEXT DEFAULT '',
  GlassesDate     TEXT DEFAULT '',
  GlassesInfo     TEXT DEFAULT '',
  GlassesInfoType INTEGER DEFAULT 0,
  GlassesModel    TEXT DEFAULT '',
  Remark          TEXT DEFAULT '',
  UpdateDate      TEXT DEFAULT ''
);

-- Text-message templates; IsAudit 1 approved, 0 waiting for approval.
CREATE TABLE T_SMS_Template (
  ID      INTEGER PRIMARY KEY AUTOINCREMENT,
  Content TEXT DEFAULT '',
  IsAudit INTEGER DEFAULT 0,
  OrderNo TEXT DEFAULT '',
  Title   TEXT DEFAULT ''
);

-- Text messages sent or to be sent: one row per send (a mass message, a member notice, an
-- appointment reminder) and one item per receiving number. Items are sent in batches of at
-- most 100 numbers; a batch goes to the message service under the request id
-- "<SendID>-<Batch>", which the service answers once, so a batch tried again after a lost
-- reply is never sent twice. Item Status: 0 waiting, 1 sent, 2 failed (tried again by a
-- retry), 3 skipped (not a mobile number, never sent). Send Status: 0 open, 1 done.
CREATE TABLE T_SMS_Send (
  ID          INTEGER PRIMARY KEY AUTOINCREMENT,
  CreateDate  TEXT DEFAULT '',
  Kind        INTEGER DEFAULT 0,
  Message     TEXT DEFAULT '',
  MessageSize INTEGER DEFAULT 0,
  Numbers     INTEGER DEFAULT 0,
  RefID       TEXT DEFAULT '',
  SendID      TEXT DEFAULT '',
  Skipped     INTEGER DEFAULT 0,
  Source      TEXT DEFAULT '',
  Status      INTEGER DEFAULT 0,
  UserName    TEXT DEFAULT ''
);

CREATE TABLE T_SMS_SendItem (
  ID       INTEGER PRIMARY KEY AUTOINCREMENT,
  Batch    INTEGER DEFAULT 0,
  Name     TEXT DEFAULT '',
  Phone    TEXT DEFAULT '',
  Reply    TEXT DEFAULT '',
  SendDate TEXT DEFAULT '',
  SendID   TEXT DEFAULT '',
  Status   INTEGER DEFAULT 0
);

-- ============================================================================
-- Member cards, points and service cards
-- ============================================================================

-- Member cards. CardType is a bit set (256 count, 512 period, 1024 stored value, 8192
-- package, 16384 finance). PassWord holds the AES cipher text of the card password, never the
-- clear text. An empty UpdateDate marks a row not yet uploaded.
CREATE TABLE T_VipCard (
  ID           INTEGER PRIMARY KEY AUTOINCREMENT,
  AddAmount    REAL DEFAULT 0,
  CardID       TEXT DEFAULT '',
  CardName     TEXT DEFAULT '',
  CardNameID   TEXT DEFAULT '',
  CardNo       TEXT DEFAULT '',
  CardType     INTEGER DEFAULT 0,
  CreateDate   TEXT DEFAULT '',
  CustCode     TEXT DEFAULT '',
  CustName     TEXT DEFAULT '',
  DiscountRate REAL DEFAULT 1,
  EndDate      TEXT DEFAULT '',
  FreeAmount   REAL DEFAULT 0,
  InitPassWord TEXT DEFAULT '',
  LeaveAmount  REAL DEFAULT 0,
  PassWord     TEXT DEFAULT '',
  Remark       TEXT DEFAULT '',
  ShopName     TEXT DEFAULT '',
  StartDate    TEXT DEFAULT '',
  Status       INTEGER DEFAULT 0,
  UpdateDate   TEXT DEFAULT '',
  UsedAmount   REAL DEFAULT 0,
  UserID       TEXT DEFAULT '',
  UserName     TEXT DEFAULT '',
  VipTypeName  TEXT DEFAULT ''
);

-- Product items of package cards.
CREATE TABLE T_VipCardItem (
  ID           INTEGER PRIMARY KEY AUTOINCREMENT,
  AddAmount    REAL DEFAULT 0,
  CardID       TEXT DEFAULT '',
  CardItemID   TEXT DEFAULT '',
  CardName     TEXT DEFAULT '',
  CardNo       TEXT DEFAULT '',
  CreateDate   TEXT DEFAULT '',
  DiscountRate REAL DEFAULT 1,
  EndDate      TEXT DEFAULT '',
  FreeAmount   REAL DEFAULT 0,
  LeaveAmount  REAL DEFAULT 0,
  ProdID       TEXT DEFAULT '',
  ProdItemID   TEXT DEFAULT '',
  Remark       TEXT DEFAULT '',
  ShopName     TEXT DEFAULT '',
  StartDate    TEXT DEFAULT '',
  Status       INTEGER DEFAULT 0,
  UpdateDate   TEXT DEFAULT '',
  UsedAmount   REAL DEFAULT 0,
  UserID       TEXT DEFAULT '',
  UserName     TEXT DEFAULT ''
);

-- Operations on member cards (OptType 0 issue ... 8 stored-value deposit).
-- IsTongji 0 marks a free-of-charge operation, IsDelete 1 a deleted one.
CREATE TABLE T_VipCardOptList (
  ID         INTEGER PRIMARY KEY AUTOINCREMENT,
  AddAmount  REAL DEFAULT 0,
  BillAmount REAL DEFAULT 0,
  CardID     TEXT DEFAULT '',
  CardNo     TEXT DEFAULT '',
  CardType   INTEGER DEFAULT 0,
  CreateDate TEXT DEFAULT '',
  CustCode   TEXT DEFAULT '',
  CustName   TEXT DEFAULT '',
  Discount   REAL DEFAULT 0,
  EndDate    TEXT DEFAULT '',
  FreeAmount REAL DEFAULT 0,
  GetAmount  REAL DEFAULT 0,
  IsDelete   INTEGER DEFAULT 0,
  IsTongji   INTEGER DEFAULT 1,
  OptDate    TEXT DEFAULT '',
  OptID      TEXT DEFAULT '',
  OptType    INTEGER DEFAULT 0,
  ProdID     TEXT DEFAULT '',
  ProdItemID TEXT DEFAULT '',
  Remark     TEXT DEFAULT '',
  ShopName   TEXT DEFAULT '',
  StartDate  TEXT DEFAULT '',
  UpdateDate TEXT DEFAULT '',
  UserID     TEXT DEFAULT '',
  UserName   TEXT DEFAULT ''
);

-- Member points movements; ScoreType 1 redemption ... 7 recharge.
CREATE TABLE T_VipMemberScore (
  ID            INTEGER PRIMARY KEY AUTOINCREMENT,
  Amount        REAL DEFAULT 0,
  CompanyCode   TEXT DEFAULT '',
  CompanyName   TEXT DEFAULT '',
  CreateDate    TEXT DEFAULT '',
  FileKey       TEXT DEFAULT '',
  Remark        TEXT DEFAULT '',
  Score         REAL DEFAULT 0,
  ScoreBillCode TEXT DEFAULT '',
  ScoreType     INTEGER DEFAULT 0,
  UpdateDate    TEXT DEFAULT '',
  VipCardNo     TEXT DEFAULT ''
);

-- Customer categories (member levels). Discount is a percentage; Status 0 collects
-- points, -1 does not.
CREATE TABLE T_VipLevelSet (
  ID         INTEGER PRIMARY KEY AUTOINCREMENT,
  Conversion REAL DEFAULT 0,
  CreateDate TEXT DEFAULT '',
  Discount   REAL DEFAULT 100,
  LevelName  TEXT DEFAULT '',
  LevelType  INTEGER DEFAULT 1,
  SearchCode TEXT DEFAULT '',
  Status     INTEGER DEFAULT 0
);

-- Points and discount rules by kind.
CREATE TABLE T_ScoreAndDiscountRule (
  ID          INTEGER PRIMARY KEY AUTOINCREMENT,
  RuleSetType TEXT DEFAULT '',
  RuleType    TEXT DEFAULT '',
  SetVal      TEXT DEFAULT ''
);

-- Coupons and their use on bills.
CREATE TABLE T_Coupons (
  ID       INTEGER PRIMARY KEY AUTOINCREMENT,
  BillCode TEXT DEFAULT '',
  CouponNo TEXT DEFAULT '',
  FileKey  TEXT DEFAULT '',
  Status   INTEGER DEFAULT 0,
  UsedDate TEXT DEFAULT ''
);

-- Service items (SerType 0) and treatment course cards (SerType 1); Status 1 deleted.
CREATE TABLE T_Services (
  ID          INTEGER PRIMARY KEY AUTOINCREMENT,
  CostPrice   REAL DEFAULT 0,
  CreateDate  TEXT DEFAULT '',
  Remark      TEXT DEFAULT '',
  SalePrice   REAL DEFAULT 0,
  SearchCode  TEXT DEFAULT '',
  SerType     INTEGER DEFAULT 0,
  ServiceCode TEXT DEFAULT '',
  ServiceID   TEXT DEFAULT '',
  ServiceName TEXT DEFAULT '',
  Status      INTEGER DEFAULT 0,
  Times       REAL DEFAULT 0,
  TypeID      TEXT DEFAULT '',
  UpdateDate  TEXT DEFAULT '',
  UserID      TEXT DEFAULT ''
);

-- Service cards sold to customers (SerCardType 0 box set, 1 treatment course).
CREATE TABLE T_CustSerCard (
  ID             INTEGER PRIMARY KEY AUTOINCREMENT,
  AdviserID      INTEGER DEFAULT 0,
  BillCode       TEXT DEFAULT '',
  ClientBillCode TEXT DEFAULT '',
  ClientNo       TEXT DEFAULT '',
  CreateDate     TEXT DEFAULT '',
  CSCID          TEXT DEFAULT '',
  CustID         TEXT DEFAULT '',
  DiscountPrice  REAL DEFAULT 0,
  EndDate        TEXT DEFAULT '',
  FileKey        TEXT DEFAULT '',
  GetAmount      REAL DEFAULT 0,
  IsClient       INTEGER DEFAULT 0,
  LastPayAmount  REAL DEFAULT 0,
  OweAmount      REAL DEFAULT 0,
  PayEndDate     TEXT DEFAULT '',
  ProdID         TEXT DEFAULT '',
  ProdItemID     TEXT DEFAULT '',
  Remark         TEXT DEFAULT '',
  SalePrice      REAL DEFAULT 0,
  SerCardType    INTEGER DEFAULT 0,
  ServiceContent TEXT DEFAULT '',
  StartDate      TEXT DEFAULT '',
  TotalTime      INTEGER DEFAULT 0,
  UpdateDate     TEXT DEFAULT '',
  UsedTime       INTEGER DEFAULT 0,
  UserID         INTEGER DEFAULT 0
);

-- Care records: one row per treatment given.
CREATE TABLE T_CSRecords (
  ID             INTEGER PRIMARY KEY AUTOINCREMENT,
  AdviserID      TEXT DEFAULT '',
  Amount         REAL DEFAULT 0,
  BillCode       TEXT DEFAULT '',
  BonusPrice     REAL DEFAULT 0,
  CallBackID     TEXT DEFAULT '',
  ClientBillCode TEXT DEFAULT '',
  ClientNo       TEXT DEFAULT '',
  CreateDate     TEXT DEFAULT '',
  CSCID          TEXT DEFAULT '',
  CSRecordID     TEXT DEFAULT '',
  CustID         TEXT DEFAULT '',
  DiscountPrice  REAL DEFAULT 0,
  DoneDate       TEXT DEFAULT '',
  DoUserID       TEXT DEFAULT '',
  FileKey        TEXT DEFAULT '',
  GetAmount      REAL DEFAULT 0,
  IsClient       INTEGER DEFAULT 0,
  IsFree         INTEGER DEFAULT 0,
  LastPayAmount  REAL DEFAULT 0,
  NextDate       TEXT DEFAULT '',
  OweAmount      REAL DEFAULT 0,
  Remark         TEXT DEFAULT '',
  SaleBillCode   TEXT DEFAULT '',
  SaleCount      REAL DEFAULT 0,
  SalePrice      REAL DEFAULT 0,
  ServiceID      TEXT DEFAULT '',
  Times          REAL DEFAULT 0,
  UpdateDate     TEXT DEFAULT '',
  UserID         TEXT DEFAULT ''
);

-- ============================================================================
-- Sales documents
-- ============================================================================

-- Sale bill headers. SaleID is assigned by the database. IsSystem 1 marks bills the
-- system wrote for opening balances.
CREATE TABLE T_Sale (
  SaleID           INTEGER PRIMARY KEY AUTOINCREMENT,
  AuditDate        TEXT DEFAULT '',
  AuditUserID      INTEGER DEFAULT 0,
  BalAmount        REAL DEFAULT 0,
  BillAmount       REAL DEFAULT 0,
  BillCode         TEXT DEFAULT '',
  BillDate         TEXT DEFAULT '',
  BillType         INTEGER DEFAULT 0,
  BizStatus        TEXT DEFAULT '',
  ClientBillCode   TEXT DEFAULT '',
  ClientNo         TEXT DEFAULT '',
  CompanyCode      TEXT DEFAULT '',
  CompanyName      TEXT DEFAULT '',
  Copies           INTEGER DEFAULT 1,
  CreateDate       TEXT DEFAULT '',
  DiscountAmount   REAL DEFAULT 0,
  DiscountRate     REAL DEFAULT 1,
  EmpID            INTEGER DEFAULT 0,
  EmpName          TEXT DEFAULT '',
  FileKey          TEXT DEFAULT '',
  GetAmount        REAL DEFAULT 0,
  IsClient         INTEGER DEFAULT 0,
  IsSystem         INTEGER DEFAULT 0,
  LastUpdateDate   TEXT DEFAULT '',
  LogisticsName    TEXT DEFAULT '',
  OweAmount        REAL DEFAULT 0,
  PaymentType      TEXT DEFAULT '',
  ProdName         TEXT DEFAULT '',
  ProdSNO          TEXT DEFAULT '',
  RecBillGetAmount REAL DEFAULT 0,
  Remark           TEXT DEFAULT '',
  SendAddr         TEXT DEFAULT '',
  TaxAmount        REAL DEFAULT 0,
  TaxRate          REAL DEFAULT 0,
  TotalBonus       REAL DEFAULT 0,
  TotalSaleCost    REAL DEFAULT 0,
  UserID           INTEGER DEFAULT 0,
  UserName         TEXT DEFAULT ''
);

-- Sale bill lines. SaleCode/SaleItemID are the product and the product item.
CREATE TABLE T_SaleList (
  ID                INTEGER PRIMARY KEY AUTOINCREMENT,
  Bonus             REAL DEFAULT 0,
  Coefficient       REAL DEFAULT 1,
  CompanyCode       TEXT DEFAULT '',
  CompanyName       TEXT DEFAULT '',
  Copies            INTEGER DEFAULT 1,
  CreateDate        TEXT DEFAULT '',
  DeductCount       REAL DEFAULT 0,
  IsSystem          INTEGER DEFAULT 0,
  LastUpdateDate    TEXT DEFAULT '',
  ProdItemID        TEXT DEFAULT '',
  ProdName          TEXT DEFAULT '',
  ProdSNO           TEXT DEFAULT '',
  ProdSNOFlag       INTEGER DEFAULT 0,
  Remark            TEXT DEFAULT '',
  RowID             TEXT DEFAULT '',
  SaleAmount        REAL DEFAULT 0,
  SaleBillCode      TEXT DEFAULT '',
  SaleCode          TEXT DEFAULT '',
  SaleContent       TEXT DEFAULT '',
  SaleCost          REAL DEFAULT 0,
  SaleCount         REAL DEFAULT 0,
  SaleDate          TEXT DEFAULT '',
  SaleDiscountPrice REAL DEFAULT 0,
  SaleDiscountRate  REAL DEFAULT 1,
  SaleID            INTEGER DEFAULT 0,
  SaleItemID        TEXT DEFAULT '',
  SalePicture       TEXT DEFAULT '',
  SalePrice         REAL DEFAULT 0,
  SaleProperty      TEXT DEFAULT '',
  SaleSearchCode    TEXT DEFAULT '',
  SaleShowCount     REAL DEFAULT 0,
  SaleShowPrice     REAL DEFAULT 0,
  SaleShowUnitCode  TEXT DEFAULT '',
  SaleUnitCode      TEXT DEFAULT '',
  TaxAmount         REAL DEFAULT 0,
  TaxRate           REAL DEFAULT 0
);

-- Sale order headers; OrderStatus 0 draft ... 5 closed, 6 withdrawn.
CREATE TABLE T_SaleOrderMain (
  OrderID          INTEGER PRIMARY KEY AUTOINCREMENT,
  AuditStatus      INTEGER DEFAULT 0,
  BillAmount       REAL DEFAULT 0,
  BillCode         TEXT DEFAULT '',
  BillDate         TEXT DEFAULT '',
  ClientBillCode   TEXT DEFAULT '',
  ClientNo         TEXT DEFAULT '',
  CompanyCode      TEXT DEFAULT '',
  CompanyName      TEXT DEFAULT '',
  CreateDate       TEXT DEFAULT '',
  DiscountAmount   REAL DEFAULT 0,
  DiscountRate     REAL DEFAULT 1,
  FileKey          TEXT DEFAULT '',
  GetAmount        REAL DEFAULT 0,
  LastUpdateDate   TEXT DEFAULT '',
  OrderCount       REAL DEFAULT 0,
  OrderStatus      INTEGER DEFAULT 0,
  OweAmount        REAL DEFAULT 0,
  PayBillGetAmount REAL DEFAULT 0,
  RecCount         REAL DEFAULT 0,
  Remark           TEXT DEFAULT '',
  SendAddr         TEXT DEFAULT '',
  UserID           INTEGER DEFAULT 0,
  UserName         TEXT DEFAULT ''
);

-- Sale order lines; RowID is the order's FileKey and the line number.
CREATE TABLE T_SaleOrderItem (
  ID                INTEGER PRIMARY KEY AUTOINCREMENT,
  AuditStatus       INTEGER DEFAULT 0,
  BillCode          TEXT DEFAULT '',
  BillDate          TEXT DEFAULT '',
  Coefficient       REAL DEFAULT 1,
  CompanyCode       TEXT DEFAULT '',
  CompanyName       TEXT DEFAULT '',
  FileKey           TEXT DEFAULT '',
  IsSystem          INTEGER DEFAULT 0,
  MD5               TEXT DEFAULT '',
  OrderCount        REAL DEFAULT 0,
  OrderID           INTEGER DEFAULT 0,
  OrderStatus       INTEGER DEFAULT 0,
  ProdAmount        REAL DEFAULT 0,
  ProdCount         REAL DEFAULT 0,
  ProdDiscountPrice REAL DEFAULT 0,
  ProdDiscountRate  REAL DEFAULT 1,
  ProdID            TEXT DEFAULT '',
  ProdItemID        TEXT DEFAULT '',
  ProdName          TEXT DEFAULT '',
  ProdPicture       TEXT DEFAULT '',
  ProdPrice         REAL DEFAULT 0,
  ProdProperty      TEXT DEFAULT '',
  ProdSearchCode    TEXT DEFAULT '',
  ProdShowCount     REAL DEFAULT 0,
  ProdShowPrice     REAL DEFAULT 0,
  ProdShowUnitCode  TEXT DEFAULT '',
  ProdUnitCode      TEXT DEFAULT '',
  PurItemID         TEXT DEFAULT '',
  RecCount          REAL DEFAULT 0,
  Remark            TEXT DEFAULT '',
  RowID             TEXT DEFAULT ''
);

-- Quotations (BillType 1) and inquiries (BillType 2).
CREATE TABLE T_SaleOfferMain (
  SaleID         INTEGER PRIMARY KEY AUTOINCREMENT,
  BillAmount     REAL DEFAULT 0,
  BillCode       TEXT DEFAULT '',
  BillDate       TEXT DEFAULT '',
  BillStatus     INTEGER DEFAULT 0,
  BillType       INTEGER DEFAULT 1,
  ClientBillCode TEXT DEFAULT '',
  ClientNo       TEXT DEFAULT '',
  CompanyCode    TEXT DEFAULT '',
  CompanyName    TEXT DEFAULT '',
  CreateDate     TEXT DEFAULT '',
  DiscountAmount REAL DEFAULT 0,
  DiscountRate   REAL DEFAULT 1,
  FileKey        TEXT DEFAULT '',
  IsClient       INTEGER DEFAULT 0,
  IsSystem       INTEGER DEFAULT 0,
  LastUpdateDate TEXT DEFAULT '',
  Remark         TEXT DEFAULT '',
  SendAddr       TEXT DEFAULT '',
  UserID         INTEGER DEFAULT 0,
  UserName       TEXT DEFAULT ''
);

-- Lines of quotations and inquiries.
CREATE TABLE T_SaleOfferItem (
  ID               INTEGER PRIMARY KEY AUTOINCREMENT,
  BillCode         TEXT DEFAULT '',
  BillDate         TEXT DEFAULT '',
  Coefficient      REAL DEFAULT 1,
  CompanyCode      TEXT DEFAULT '',
  CompanyName      TEXT DEFAULT '',
  CreateDate       TEXT DEFAULT '',
  IsSystem         INTEGER DEFAULT 0,
  LastUpdateDate   TEXT DEFAULT '',
  ProdAmount       REAL DEFAULT 0,
  ProdCount        REAL DEFAULT 0,
  ProdID           TEXT DEFAULT '',
  ProdItemID       TEXT DEFAULT '',
  ProdName         TEXT DEFAULT '',
  ProdPicture      TEXT DEFAULT '',
  ProdPrice        REAL DEFAULT 0,
  ProdProperty     TEXT DEFAULT '',
  ProdSearchCode   TEXT DEFAULT '',
  ProdShowCount    REAL DEFAULT 0,
  ProdShowPrice    REAL DEFAULT 0,
  ProdShowUnitCode TEXT DEFAULT '',
  ProdUnitCode     TEXT DEFAULT '',
  Remark           TEXT DEFAULT '',
  SaleID           INTEGER DEFAULT 0
);

-- Suspended tickets of the till; BillItem holds the lines as a JSON array.
CREATE TABLE T_TempPosBill (
  ID       INTEGER PRIMARY KEY AUTOINCREMENT,
  Amount   TEXT DEFAULT '',
  BillCode TEXT DEFAULT '',
  BillDate TEXT DEFAULT '',
  BillItem TEXT DEFAULT '',
  CustName TEXT DEFAULT '',
  UserName TEXT DEFAULT ''
);

-- Dining tables of the touch-screen till; TableStatus is one of 空闲, 已预订, 已开台,
-- 结账中.
CREATE TABLE T_SaleTable (
  ID           INTEGER PRIMARY KEY AUTOINCREMENT,
  BillCode     TEXT DEFAULT '',
  CustomerName TEXT DEFAULT '',
  CustomerTel  TEXT DEFAULT '',
  Remark       TEXT DEFAULT '',
  Seats        TEXT DEFAULT '',
  TableNo      TEXT DEFAULT '',
  TableStatus  TEXT DEFAULT '空闲',
  TableType    TEXT DEFAULT '大厅',
  UserID       INTEGER DEFAULT 0,
  UserName     TEXT DEFAULT ''
);

-- Extension fields of a bill, keyed by the bill code (BillID). FieldKey of
-- T_BillExtendSet names the column: Text1-Text20, Num1-Num20, User0-User5, Date1-Date5.
CREATE TABLE T_BillExtend (
  ID             INTEGER PRIMARY KEY AUTOINCREMENT,
  BillID         TEXT DEFAULT '',
  CreateDate     TEXT DEFAULT '',
  CurID          TEXT DEFAULT '',
  CurName        TEXT DEFAULT '',
  Date1          TEXT DEFAULT '',
  Date2          TEXT DEFAULT '',
  Date3          TEXT DEFAULT '',
  Date4          TEXT DEFAULT '',
  Date5          TEXT DEFAULT '',
  ExRate         REAL DEFAULT 1,
  LastUpdateDate TEXT DEFAULT '',
  Num1           REAL DEFAULT 0,
  Num2           REAL DEFAULT 0,
  Num3           REAL DEFAULT 0,
  Num4           REAL DEFAULT 0,
  Num5           REAL DEFAULT 0,
  Num6           REAL DEFAULT 0,
  Num7           REAL DEFAULT 0,
  Num8           REAL DEFAULT 0,
  Num9           REAL DEFAULT 0,
  Num10          REAL DEFAULT 0,
  Num11          REAL DEFAULT 0,
  Num12          REAL DEFAULT 0,
  Num13          REAL DEFAULT 0,
  Num14          REAL DEFAULT 0,
  Num15          REAL DEFAULT 0,
  Num16          REAL DEFAULT 0,
  Num17          REAL DEFAULT 0,
  Num18          REAL DEFAULT 0,
  Num19          REAL DEFAULT 0,
  Num20          REAL DEFAULT 0,
  Text1          TEXT DEFAULT '',
  Text2          TEXT DEFAULT '',
  Text3          TEXT DEFAULT '',
  Text4          TEXT DEFAULT '',
  Text5          TEXT DEFAULT '',
  Text6          TEXT DEFAULT '',
  Text7          TEXT DEFAULT '',
  Text8          TEXT DEFAULT '',
  Text9          TEXT DEFAULT '',
  Text10         TEXT DEFAULT '',
  Text11         TEXT DEFAULT '',
  Text12         TEXT DEFAULT '',
  Text13         TEXT DEFAULT '',
  Text14         TEXT DEFAULT '',
  Text15         TEXT DEFAULT '',
  Text16         TEXT DEFAULT '',
  Text17         TEXT DEFAULT '',
  Text18         TEXT DEFAULT '',
  Text19         TEXT DEFAULT '',
  Text20         TEXT DEFAULT '',
  User0          TEXT DEFAULT '',
  User1          TEXT DEFAULT '',
  User2          TEXT DEFAULT '',
  User3          TEXT DEFAULT '',
  User4          TEXT DEFAULT '',
  User5          TEXT DEFAULT ''
);

-- Which extension fields a kind of bill shows. PageType 1 text, 2 date, 3 fee, 4 user.
-- The rows of BillType '默认设置' serve every kind without rows of its own.
CREATE TABLE T_BillExtendSet (
  ID         INTEGER PRIMARY KEY AUTOINCREMENT,
  BillType   TEXT DEFAULT '',
  Caption    TEXT DEFAULT '',
  DataType   TEXT DEFAULT '文本',
  DecimalDot INTEGER DEFAULT 2,
  FieldKey   TEXT DEFAULT '',
  IsFee      INTEGER DEFAULT 0,
  IsShow     INTEGER DEFAULT 1,
  IsSystem   INTEGER DEFAULT 0,
  PageType   INTEGER DEFAULT 1,
  SortID     INTEGER DEFAULT 0
);

-- Extension values of a bill line.
CREATE TABLE T_BillListExtend (
  ID             INTEGER PRIMARY KEY AUTOINCREMENT,
  AddAmount      REAL DEFAULT 0,
  BillID         TEXT DEFAULT '',
  BillItemID     INTEGER DEFAULT 0,
  BillListExID   TEXT DEFAULT '',
  CreateDate     TEXT DEFAULT '',
  EndDate        TEXT DEFAULT '',
  FreeAmount     REAL DEFAULT 0,
  LastUpdateDate TEXT DEFAULT '',
  LeaveAmount    REAL DEFAULT 0,
  SaleVal0       TEXT DEFAULT '',
  SaleVal1       TEXT DEFAULT '',
  SaleVal2       TEXT DEFAULT '',
  SaleVal3       TEXT DEFAULT '',
  SaleVal4       TEXT DEFAULT '',
  SaleVal5       TEXT DEFAULT '',
  SaleVal6       TEXT DEFAULT '',
  SaleVal7       TEXT DEFAULT '',
  SecCount       REAL DEFAULT 0,
  SecPrice       REAL DEFAULT 0,
  SecUnitID      TEXT DEFAULT '',
  SecUnitName    TEXT DEFAULT '',
  SKUVal0        TEXT DEFAULT '',
  SKUVal1        TEXT DEFAULT '',
  SKUVal2        TEXT DEFAULT '',
  SKUVal3        TEXT DEFAULT '',
  SKUVal4        TEXT DEFAULT '',
  SKUVal5        TEXT DEFAULT '',
  SKUVal6        TEXT DEFAULT '',
  SKUVal7        TEXT DEFAULT '',
  StartDate      TEXT DEFAULT ''
);

-- Bill numbering: the next running number per prefix (BillType) and period (YearMonth).
CREATE TABLE T_BillCode (
  ID        INTEGER PRIMARY KEY AUTOINCREMENT,
  BillType  TEXT DEFAULT '',
  LastNO    INTEGER DEFAULT 1,
  PreCode   TEXT DEFAULT '',
  YearMonth TEXT DEFAULT ''
);

-- Links between a source bill and the bill made from it.
CREATE TABLE S_Bill2BillLog (
  ID         INTEGER PRIMARY KEY AUTOINCREMENT,
  CreateDate TEXT DEFAULT '',
  ExBillType INTEGER DEFAULT 0,
  FromID     TEXT DEFAULT '',
  ToID       TEXT DEFAULT ''
);

-- Orders taken on the mobile shop.
CREATE TABLE T_MobOrder (
  ID         INTEGER PRIMARY KEY AUTOINCREMENT,
  BillCode   TEXT DEFAULT '',
  CreateDate TEXT DEFAULT '',
  dataType   TEXT DEFAULT '',
  FileKey    TEXT DEFAULT '',
  ShopName   TEXT DEFAULT '',
  Status     INTEGER DEFAULT 0
);

-- Orders received from the online shop.
CREATE TABLE T_CloudOrderMain (
  ID          INTEGER PRIMARY KEY AUTOINCREMENT,
  CompanyName TEXT DEFAULT '',
  OrderKey    TEXT DEFAULT '',
  OrderStatus INTEGER DEFAULT 0
);

-- Lines of orders received from the online shop.
CREATE TABLE T_CloudOrderItem (
  ID           INTEGER PRIMARY KEY AUTOINCREMENT,
  AddAmount    REAL DEFAULT 0,
  EndDate      TEXT DEFAULT '',
  FreeAmount   REAL DEFAULT 0,
  LeaveAmount  REAL DEFAULT 0,
  OrderKey     TEXT DEFAULT '',
  OrderStatus  INTEGER DEFAULT 0,
  ProdAmount   REAL DEFAULT 0,
  ProdCode     TEXT DEFAULT '',
  ProdCount    REAL DEFAULT 0,
  ProdID       TEXT DEFAULT '',
  ProdItemID   TEXT DEFAULT '',
  ProdName     TEXT DEFAULT '',
  ProdPrice    REAL DEFAULT 0,
  ProdProperty TEXT DEFAULT '',
  Remark       TEXT DEFAULT '',
  SecUnitID    TEXT DEFAULT '',
  SecUnitName  TEXT DEFAULT '',
  SKUVal       TEXT DEFAULT '',
  StartDate    TEXT DEFAULT '',
  UnitName     TEXT DEFAULT ''
);

-- Products of the online shop and the local products they stand for.
CREATE TABLE T_CloudProd (
  ID              INTEGER PRIMARY KEY AUTOINCREMENT,
  CloudProdID     TEXT DEFAULT '',
  CloudProdItemID TEXT DEFAULT '',
  ProdID          TEXT DEFAULT '',
  ProdItemID      TEXT DEFAULT ''
);

-- Online (cloud) accounts of the shop; IsCurrent 1 marks the one in use. Password holds
-- the AES cipher text, never the clear text.
CREATE TABLE T_CloudUser (
  ID          INTEGER PRIMARY KEY AUTOINCREMENT,
  Address     TEXT DEFAULT '',
  CompanyName TEXT DEFAULT '',
  Contactor   TEXT DEFAULT '',
  IsCurrent   INTEGER DEFAULT 0,
  Password    TEXT DEFAULT '',
  Tel         TEXT DEFAULT '',
  UserName    TEXT DEFAULT ''
);

-- ============================================================================
-- Purchases and requisitions
-- ============================================================================

-- Purchase bill headers (kept by the purchase side; read here).
CREATE TABLE T_Purchase (
  PurID          INTEGER PRIMARY KEY AUTOINCREMENT,
  AuditDate      TEXT DEFAULT '',
  AuditUserID    INTEGER DEFAULT 0,
  BillCode       TEXT DEFAULT '',
  BillDate       TEXT DEFAULT '',
  BizStatus      TEXT DEFAULT '',
  ClientBillCode TEXT DEFAULT '',
  CompanyCode    TEXT DEFAULT '',
  CompanyName    TEXT DEFAULT '',
  FileKey        TEXT DEFAULT '',
  IsSystem       INTEGER DEFAULT 0,
  Remark         TEXT DEFAULT '',
  SendAddr       TEXT DEFAULT ''
);

-- Purchase bill lines.
CREATE TABLE T_PurchaseList (
  ID               INTEGER PRIMARY KEY AUTOINCREMENT,
  BillDate         TEXT DEFAULT '',
  CompanyCode      TEXT DEFAULT '',
  CompanyName      TEXT DEFAULT '',
  ProdAmount       REAL DEFAULT 0,
  ProdCode         TEXT DEFAULT '',
  ProdDiscountRate REAL DEFAULT 1,
  ProdItemID       TEXT DEFAULT '',
  ProdName         TEXT DEFAULT '',
  ProdShowCount    REAL DEFAULT 0,
  ProdShowPrice    REAL DEFAULT 0,
  ProdShowUnitCode TEXT DEFAULT '',
  ProdUnitCode     TEXT DEFAULT '',
  PurBillCode      TEXT DEFAULT '',
  PurID            INTEGER DEFAULT 0,
  Remark           TEXT DEFAULT '',
  TaxRate          REAL DEFAULT 0
);

-- Purchase order headers.
CREATE TABLE T_PurOrderMain (
  ID             INTEGER PRIMARY KEY AUTOINCREMENT,
  BillCode       TEXT DEFAULT '',
  ClientBillCode TEXT DEFAULT '',
  FileKey        TEXT DEFAULT ''
);

-- Production (bill of materials) order lines.
CREATE TABLE T_BOMOrderItem (
  ID                INTEGER PRIMARY KEY AUTOINCREMENT,
  AuditStatus       TEXT DEFAULT '',
  BillCode          TEXT DEFAULT '',
  BillDate          TEXT DEFAULT '',
  BOMID             INTEGER DEFAULT 0,
  CompanyCode       TEXT DEFAULT '',
  CompanyName       TEXT DEFAULT '',
  CreateDate        TEXT DEFAULT '',
  FinalBOMID        INTEGER DEFAULT 0,
  FinalItemCode     TEXT DEFAULT '',
  FinalSupplierCode TEXT DEFAULT '',
  FinalSupplierName TEXT DEFAULT '',
  InAmount          REAL DEFAULT 0,
  InCount           REAL DEFAULT 0,
  InTaxAmount       REAL DEFAULT 0,
  InTaxRate         REAL DEFAULT 0,
  ItemCode          TEXT DEFAULT '',
  LastUpdateDate    TEXT DEFAULT '',
  OrderCount        REAL DEFAULT 0,
  OrderStatus       TEXT DEFAULT '',
  OutAmount         REAL DEFAULT 0,
  OutCount          REAL DEFAULT 0,
  OutTaxAmount      REAL DEFAULT 0,
  OutTaxRate        REAL DEFAULT 0,
  Price             REAL DEFAULT 0,
  PriceTotal        REAL DEFAULT 0,
  Remark            TEXT DEFAULT '',
  SupplierCode      TEXT DEFAULT '',
  SupplierName      TEXT DEFAULT ''
);

-- Stock transfer bills.
CREATE TABLE T_ReqStore (
  ID             INTEGER PRIMARY KEY AUTOINCREMENT,
  BillCode       TEXT DEFAULT '',
  BillDate       TEXT DEFAULT '',
  ClientBillCode TEXT DEFAULT '',
  FileKey        TEXT DEFAULT ''
);

-- Stock transfer lines.
CREATE TABLE T_ReqStoreItem (
  ID      INTEGER PRIMARY KEY AUTOINCREMENT,
  FileKey TEXT DEFAULT '',
  InPrice REAL DEFAULT 0
);

-- ============================================================================
-- Receipts, accounts and balances
-- ============================================================================

-- Receipt lines. BillType is the line type (1 payment with a sale bill, 3 receipt
-- against a sale bill, 6 bill fee, 9-12 service records and cards, 17 deposit, 19 prepaid
-- balance used, 20 member-card operation). SrcBillFileKey is the key of the paid record.
CREATE TABLE T_Receipts (
  ID             INTEGER PRIMARY KEY AUTOINCREMENT,
  AccountID      INTEGER DEFAULT 0,
  AccountName    TEXT DEFAULT '',
  AmountType     INTEGER DEFAULT 0,
  BalanceAmount  REAL DEFAULT 0,
  BillAmount     REAL DEFAULT 0,
  BillCode       TEXT DEFAULT '',
  BillID         INTEGER DEFAULT 0,
  BillType       INTEGER DEFAULT 0,
  ClientBillCode TEXT DEFAULT '',
  ClientNo       TEXT DEFAULT '',
  CompanyCode    TEXT DEFAULT '',
  CompanyName    TEXT DEFAULT '',
  CreateDate     TEXT DEFAULT '',
  FreeAmount     REAL DEFAULT 0,
  IsClient       INTEGER DEFAULT 0,
  LastUpdateDate TEXT DEFAULT '',
  MainBillID     INTEGER DEFAULT 0,
  OweAmount      REAL DEFAULT 0,
  ProjectID      INTEGER DEFAULT 0,
  ProjectName    TEXT DEFAULT '',
  RecAmount      REAL DEFAULT 0,
  RecCode        TEXT DEFAULT '',
  RecDate        TEXT DEFAULT '',
  Remark         TEXT DEFAULT '',
  SrcBillFileKey TEXT DEFAULT ''
);

-- Receipt headers.
CREATE TABLE T_ReceiptsMain (
  ID             INTEGER PRIMARY KEY AUTOINCREMENT,
  BillAmount     REAL DEFAULT 0,
  BillCode       TEXT DEFAULT '',
  BillID         INTEGER DEFAULT 0,
  BillType       INTEGER DEFAULT 0,
  ClientBillCode TEXT DEFAULT '',
  ClientNo       TEXT DEFAULT '',
  CompanyCode    TEXT DEFAULT '',
  CompanyName    TEXT DEFAULT '',
  CreateDate     TEXT DEFAULT '',
  FileKey        TEXT DEFAULT '',
  FreeAmount     REAL DEFAULT 0,
  IsClient       INTEGER DEFAULT 0,
  LastUpdateDate TEXT DEFAULT '',
  OweAmount      REAL DEFAULT 0,
  ProdCount      REAL DEFAULT 0,
  ProdPrice      REAL DEFAULT 0,
  RecAmount      REAL DEFAULT 0,
  RecCode        TEXT DEFAULT '',
  RecDate        TEXT DEFAULT '',
  Remark         TEXT DEFAULT '',
  UserID         INTEGER DEFAULT 0,
  UserName       TEXT DEFAULT ''
);

-- Money accounts. AccID 1 is the cash account; IsPOS 1 marks the account bound to card
-- payments; Status 0 active.
CREATE TABLE T_Account (
  AccID     INTEGER PRIMARY KEY AUTOINCREMENT,
  AccName   TEXT DEFAULT '',
  CurID     TEXT DEFAULT '',
  IsDefault INTEGER DEFAULT 0,
  IsPOS     INTEGER DEFAULT 0,
  Remark    TEXT DEFAULT '',
  Status    INTEGER DEFAULT 0
);

-- Currencies; IsBase 1 marks the base currency.
CREATE TABLE T_Currency (
  ID      INTEGER PRIMARY KEY AUTOINCREMENT,
  CurID   TEXT DEFAULT '',
  CurName TEXT DEFAULT '',
  ExRate  REAL DEFAULT 1,
  IsBase  INTEGER DEFAULT 0
);

-- Income and expense items of receipts.
CREATE TABLE T_Project (
  ID             INTEGER PRIMARY KEY AUTOINCREMENT,
  AccountType    TEXT DEFAULT '',
  CreateDate     TEXT DEFAULT '',
  IsSystem       INTEGER DEFAULT 0,
  LastUpdateDate TEXT DEFAULT '',
  ProjectName    TEXT DEFAULT '',
  ProjectType    INTEGER DEFAULT 0,
  SearchCode     TEXT DEFAULT ''
);

-- Sales settlements (locks); the latest settlement locks every bill dated up to it.
CREATE TABLE T_MonthBalance (
  ID              INTEGER PRIMARY KEY AUTOINCREMENT,
  Amount1         REAL DEFAULT 0,
  Amount2         REAL DEFAULT 0,
  Amount3         REAL DEFAULT 0,
  BalDate         TEXT DEFAULT '',
  BalID           TEXT DEFAULT '',
  BillType        INTEGER DEFAULT 1,
  ChangeAmount    REAL DEFAULT 0,
  CreateDate      TEXT DEFAULT '',
  LastBalDate     TEXT DEFAULT '',
  OweAmount       REAL DEFAULT 0,
  Remark          TEXT DEFAULT '',
  SaleAmount      REAL DEFAULT 0,
  TotalOweAmount  REAL DEFAULT 0,
  TotalSaleAmount REAL DEFAULT 0,
  UserID          INTEGER DEFAULT 0,
  UserName        TEXT DEFAULT ''
);

-- Per-user and total amounts of a settlement.
CREATE TABLE T_MonthBalanceAmount (
  ID           INTEGER PRIMARY KEY AUTOINCREMENT,
  Amount1      REAL DEFAULT 0,
  Amount2      REAL DEFAULT 0,
  BalDate      TEXT DEFAULT '',
  BalID        TEXT DEFAULT '',
  CreateDate   TEXT DEFAULT '',
  GetAmt       REAL DEFAULT 0,
  ItemRemark   TEXT DEFAULT '',
  OweAmt       REAL DEFAULT 0,
  Remark       TEXT DEFAULT '',
  SaleAmt      REAL DEFAULT 0,
  TotalOweAmt  REAL DEFAULT 0,
  TotalSaleAmt REAL DEFAULT 0,
  UserName     TEXT DEFAULT ''
);

-- ============================================================================
-- Products, units and stock
-- ============================================================================

-- Products. TypeFlag bits 256, 512, 1024, 8192, 16384 mark card and service products
-- that keep no stock. Status 1 active.
CREATE TABLE T_Prod (
  ID             INTEGER PRIMARY KEY AUTOINCREMENT,
  CheckStock     TEXT DEFAULT '',
  CostPrice      REAL DEFAULT 0,
  CreateDate     TEXT DEFAULT '',
  CurStock       REAL DEFAULT 0,
  ERPCode        TEXT DEFAULT '',
  ExtData        TEXT DEFAULT '',
  HightStock     REAL DEFAULT 0,
  Img            TEXT DEFAULT '',
  InitStock      REAL DEFAULT 0,
  InPrice        REAL DEFAULT 0,
  IsIMEI         INTEGER DEFAULT 0,
  LowSalePrice   REAL DEFAULT 0,
  LowStock       REAL DEFAULT 0,
  PackNum        REAL DEFAULT 0,
  ProdCode       TEXT DEFAULT '',
  ProdID         TEXT DEFAULT '',
  ProdName       TEXT DEFAULT '',
  ProdStyleID    TEXT DEFAULT '',
  ProdSup        TEXT DEFAULT '',
  ProfitRate     REAL DEFAULT 0,
  Remark         TEXT DEFAULT '',
  SalePrice      REAL DEFAULT 0,
  SearchCode     TEXT DEFAULT '',
  ShowUnitRate   REAL DEFAULT 1,
  SKUID          TEXT DEFAULT '',
  Status         INTEGER DEFAULT 1,
  SUPID          TEXT DEFAULT '',
  TypeFlag       INTEGER DEFAULT 0,
  TypeID         TEXT DEFAULT '',
  UnitID         TEXT DEFAULT '',
  UpdateDate     TEXT DEFAULT '',
  WeightPcs      REAL DEFAULT 0,
  WholeSalePrice REAL DEFAULT 0
);

-- Product items (one per SKU, e.g. colour and size); Status 1 active.
CREATE TABLE T_ProdItem (
  ID             INTEGER PRIMARY KEY AUTOINCREMENT,
  CheckStock     TEXT DEFAULT '',
  CostPrice      REAL DEFAULT 0,
  CreateDate     TEXT DEFAULT '',
  CurStock       REAL DEFAULT 0,
  ERPCode        TEXT DEFAULT '',
  HightStock     REAL DEFAULT 0,
  Img            TEXT DEFAULT '',
  InitStock      REAL DEFAULT 0,
  InPrice        REAL DEFAULT 0,
  LowSalePrice   REAL DEFAULT 0,
  LowStock       REAL DEFAULT 0,
  MainID         INTEGER DEFAULT 0,
  ProdID         TEXT DEFAULT '',
  ProdItemCode   TEXT DEFAULT '',
  ProdItemID     TEXT DEFAULT '',
  ProdItemName   TEXT DEFAULT '',
  ProdSup        TEXT DEFAULT '',
  Remark         TEXT DEFAULT '',
  SalePrice      REAL DEFAULT 0,
  SearchCode     TEXT DEFAULT '',
  SKUID          TEXT DEFAULT '',
  SKUVal         TEXT DEFAULT '',
  Status         INTEGER DEFAULT 1,
  TypeFlag       INTEGER DEFAULT 0,
  UpdateDate     TEXT DEFAULT '',
  WeightPcs      REAL DEFAULT 0,
  WholeSalePrice REAL DEFAULT 0
);

-- SKU values of a product item, one column per attribute.
CREATE TABLE T_ProdSKU (
  ID         INTEGER PRIMARY KEY AUTOINCREMENT,
  ItemID     INTEGER DEFAULT 0,
  ProdItemID TEXT DEFAULT '',
  SKUVal0    TEXT DEFAULT '',
  SKUVal1    TEXT DEFAULT '',
  SKUVal2    TEXT DEFAULT '',
  SKUVal3    TEXT DEFAULT '',
  SKUVal4    TEXT DEFAULT '',
  SKUVal5    TEXT DEFAULT '',
  SKUVal6    TEXT DEFAULT '',
  SKUVal7    TEXT DEFAULT '',
  SKUVal8    TEXT DEFAULT '',
  SKUVal9    TEXT DEFAULT '',
  SKUVal10   TEXT DEFAULT '',
  SKUVal11   TEXT DEFAULT '',
  SKUVal12   TEXT DEFAULT '',
  SKUVal13   TEXT DEFAULT '',
  SKUVal14   TEXT DEFAULT '',
  SKUVal15   TEXT DEFAULT '',
  SKUVal16   TEXT DEFAULT '',
  SKUVal17   TEXT DEFAULT '',
  SKUVal18   TEXT DEFAULT '',
  SKUVal19   TEXT DEFAULT ''
);

-- SKU attributes and their values.
CREATE TABLE T_SKU (
  ID     INTEGER PRIMARY KEY AUTOINCREMENT,
  SKUID  TEXT DEFAULT '',
  SKUVal TEXT DEFAULT '',
  Type   INTEGER DEFAULT 0
);

-- SKU values offered as filters.
CREATE TABLE T_SKUFilter (
  ID      INTEGER PRIMARY KEY AUTOINCREMENT,
  SKUName TEXT DEFAULT '',
  SKUVal  TEXT DEFAULT ''
);

-- Product types.
CREATE TABLE T_ProdType (
  ID           INTEGER PRIMARY KEY AUTOINCREMENT,
  ParentID     TEXT DEFAULT '',
  ProdTypeID   TEXT DEFAULT '',
  ProdTypeName TEXT DEFAULT '',
  Remark       TEXT DEFAULT '',
  SearchCode   TEXT DEFAULT '',
  SKUID        TEXT DEFAULT '',
  SortID       INTEGER DEFAULT 0,
  Status       INTEGER DEFAULT 1,
  TypeType     INTEGER DEFAULT 0
);

-- Units of measure.
CREATE TABLE T_Unit (
  ID         INTEGER PRIMARY KEY AUTOINCREMENT,
  SearchCode TEXT DEFAULT '',
  SortID     INTEGER DEFAULT 0,
  UnitID     TEXT DEFAULT '',
  UnitName   TEXT DEFAULT ''
);

-- Further units of a product; ExRate base units per unit.
CREATE TABLE T_MultiUnit (
  ID             INTEGER PRIMARY KEY AUTOINCREMENT,
  CreateDate     TEXT DEFAULT '',
  ExRate         REAL DEFAULT 1,
  InPrice        REAL DEFAULT 0,
  IsShowStock    INTEGER DEFAULT 0,
  MuUnitID       TEXT DEFAULT '',
  ProdID         TEXT DEFAULT '',
  SalePrice      REAL DEFAULT 0,
  UnitID         TEXT DEFAULT '',
  UpdateDate     TEXT DEFAULT '',
  WholeSalePrice REAL DEFAULT 0
);

-- Serial numbers (and member card numbers registered as serial numbers).
CREATE TABLE T_ProdIMEI (
  ID         INTEGER PRIMARY KEY AUTOINCREMENT,
  BillCode   TEXT DEFAULT '',
  BillDate   TEXT DEFAULT '',
  BillType   TEXT DEFAULT '',
  CreateDate TEXT DEFAULT '',
  CustID     TEXT DEFAULT '',
  FileKey    TEXT DEFAULT '',
  IMEICount  INTEGER DEFAULT 1,
  IMEINO     TEXT DEFAULT '',
  IMEIPwd    TEXT DEFAULT '',
  ProdID     TEXT DEFAULT '',
  ProdItemID TEXT DEFAULT '',
  UpdateDate TEXT DEFAULT ''
);

-- Stock ledger: one signed movement (Count) per row. Incoming rows are batches:
-- NewStock received, SendCount already issued, Status 1 closed. An omitted Warehouse is ''.
CREATE TABLE T_ProdStock (
  ID         INTEGER PRIMARY KEY AUTOINCREMENT,
  BillCode   TEXT DEFAULT '',
  ChangeDate TEXT DEFAULT '',
  ChangeType TEXT DEFAULT '',
  Count      REAL DEFAULT 0,
  CreateDate TEXT DEFAULT '',
  CustCode   TEXT DEFAULT '',
  FileKey    TEXT DEFAULT '',
  NewStock   REAL DEFAULT 0,
  OldStock   REAL DEFAULT 0,
  PcPrice    REAL DEFAULT 0,
  Price      REAL DEFAULT 0,
  ProdID     TEXT DEFAULT '',
  ProdItemID TEXT DEFAULT '',
  RelFileKey TEXT DEFAULT '',
  Remark     TEXT DEFAULT '',
  SendCount  REAL DEFAULT 0,
  Status     INTEGER DEFAULT 0,
  UserID     INTEGER DEFAULT 0,
  Warehouse  TEXT DEFAULT ''
);

-- Which batches an outgoing movement drew from.
CREATE TABLE T_ProdStockPc (
  ID         INTEGER PRIMARY KEY AUTOINCREMENT,
  CostPrice  REAL DEFAULT 0,
  CreateDate TEXT DEFAULT '',
  InFileKey  TEXT DEFAULT '',
  OutFileKey TEXT DEFAULT '',
  Price      REAL DEFAULT 0,
  ProdID     TEXT DEFAULT '',
  ProdItemID TEXT DEFAULT '',
  SendCount  REAL DEFAULT 0
);

-- Cost price history.
CREATE TABLE T_ProdCost (
  ID         INTEGER PRIMARY KEY AUTOINCREMENT,
  BillCode   TEXT DEFAULT '',
  ChangeDate TEXT DEFAULT '',
  ChangeType TEXT DEFAULT '',
  InPrice    REAL DEFAULT 0,
  Price      REAL DEFAULT 0,
  ProdCount  REAL DEFAULT 0,
  ProdID     TEXT DEFAULT '',
  ProdItemID TEXT DEFAULT '',
  Remark     TEXT DEFAULT '',
  Status     INTEGER DEFAULT 0
);

-- Components of products (NumCount per product).
CREATE TABLE T_ProdBOM (
  ID             INTEGER PRIMARY KEY AUTOINCREMENT,
  MainProdID     TEXT DEFAULT '',
  MainProdItemID TEXT DEFAULT '',
  NumCount       REAL DEFAULT 1,
  RelProdID      TEXT DEFAULT '',
  RelProdItemID  TEXT DEFAULT ''
);

-- Components by item code and SKU.
CREATE TABLE T_ProdBOMEX (
  ID       INTEGER PRIMARY KEY AUTOINCREMENT,
  ItemCode TEXT DEFAULT '',
  SKU      TEXT DEFAULT ''
);

-- Price groups.
CREATE TABLE T_ProdPriceGroup (
  ID             INTEGER PRIMARY KEY AUTOINCREMENT,
  CostPrice      REAL DEFAULT 0,
  Fei1Sale       REAL DEFAULT 0,
  Fei2Sale       REAL DEFAULT 0,
  Fei3Sale       REAL DEFAULT 0,
  InPrice        REAL DEFAULT 0,
  LowSalePrice   REAL DEFAULT 0,
  PriceGroupName TEXT DEFAULT '',
  SalePrice      REAL DEFAULT 0,
  WholeSalePrice REAL DEFAULT 0
);

-- Products in price groups.
CREATE TABLE T_ProdPriceGroupRel (
  ID             INTEGER PRIMARY KEY AUTOINCREMENT,
  PriceGroupName TEXT DEFAULT '',
  ProdID         TEXT DEFAULT '',
  ProdItemID     TEXT DEFAULT ''
);

-- Prices of a product in further units.
CREATE TABLE T_ProdSecPrice (
  ID     INTEGER PRIMARY KEY AUTOINCREMENT,
  Price  REAL DEFAULT 0,
  ProdID TEXT DEFAULT '',
  UnitID TEXT DEFAULT ''
);

-- Suppliers of a product.
CREATE TABLE T_ProdSupp (
  ID         INTEGER PRIMARY KEY AUTOINCREMENT,
  CustCode   TEXT DEFAULT '',
  CustName   TEXT DEFAULT '',
  ERPCode    TEXT DEFAULT '',
  ProdID     TEXT DEFAULT '',
  ProdItemID TEXT DEFAULT ''
);

-- Kitchen print templates per product type.
CREATE TABLE T_ProdTypeRemotePrintSet (
  ID            INTEGER PRIMARY KEY AUTOINCREMENT,
  Comments      TEXT DEFAULT '',
  PrintTmplName TEXT DEFAULT '',
  ProdTypeName  TEXT DEFAULT ''
);

-- Repair records of serial-numbered units.
CREATE TABLE T_ProdRepBill (
  ID          INTEGER PRIMARY KEY AUTOINCREMENT,
  Amount      REAL DEFAULT 0,
  BillCode    TEXT DEFAULT '',
  BillDate    TEXT DEFAULT '',
  CreateDate  TEXT DEFAULT '',
  CustID      TEXT DEFAULT '',
  FileKey     TEXT DEFAULT '',
  IMEINO      TEXT DEFAULT '',
  Remark      TEXT DEFAULT '',
  RepBillCode TEXT DEFAULT '',
  RepBillDate TEXT DEFAULT '',
  UpdateDate  TEXT DEFAULT ''
);

-- ============================================================================
-- Users, functions, settings, logs and synchronisation
-- ============================================================================

-- Operators. Password holds a salted hash (libsodium crypto_pwhash_str), '' while no
-- password is set; IsAdmin 1 has every right; IsUser 1 lists the user as salesperson.
CREATE TABLE T_User (
  ID         INTEGER PRIMARY KEY AUTOINCREMENT,
  Addr       TEXT DEFAULT '',
  CreateDate TEXT DEFAULT '',
  EmployeeNo TEXT DEFAULT '',
  IsAdmin    INTEGER DEFAULT 0,
  IsDelete   INTEGER DEFAULT 0,
  IsDisable  INTEGER DEFAULT 0,
  IsFirstUse INTEGER DEFAULT 0,
  IsUser     INTEGER DEFAULT 0,
  Password   TEXT DEFAULT '',
  Position   TEXT DEFAULT '',
  Remark     TEXT DEFAULT '',
  UpdateDate TEXT DEFAULT '',
  UserName   TEXT DEFAULT ''
);

-- Rights granted to users, one row per user and right code.
CREATE TABLE T_User_Privilege (
  ID       INTEGER PRIMARY KEY AUTOINCREMENT,
  PrivCode TEXT DEFAULT '',
  UserID   INTEGER DEFAULT 0
);

-- The host's function catalogue. FuncType 1 menu entry, 2 tile on the start page named
-- by ParentCode (FuncStyle 2), 3 related function; Status -1 hidden. PrivCode is the right
-- the function needs.
CREATE TABLE T_Function (
  ID         INTEGER PRIMARY KEY AUTOINCREMENT,
  FuncCode   TEXT DEFAULT '',
  FuncName   TEXT DEFAULT '',
  FuncDesp   TEXT DEFAULT '',
  ParentCode TEXT DEFAULT '',
  FuncType   INTEGER DEFAULT 1,
  FuncStyle  INTEGER DEFAULT 1,
  FuncFlag   INTEGER DEFAULT 0,
  AppDllCode TEXT DEFAULT '',
  AppDllPath TEXT DEFAULT '',
  PrivCode   TEXT DEFAULT '',
  ProdType   TEXT DEFAULT '',
  SmallIco   TEXT DEFAULT '',
  BigIco     TEXT DEFAULT '',
  SortID     INTEGER DEFAULT 0,
  Status     INTEGER DEFAULT 0
);

-- Applications of the suite shown as related applications.
CREATE TABLE S_VekApp (
  ID         INTEGER PRIMARY KEY AUTOINCREMENT,
  AppCode    TEXT DEFAULT '',
  AppDesp    TEXT DEFAULT '',
  AppDllPath TEXT DEFAULT '',
  AppLogo    TEXT DEFAULT '',
  AppName    TEXT DEFAULT '',
  SortID     INTEGER DEFAULT 0,
  Status     INTEGER DEFAULT 0
);

-- Related applications (RelFuncCode = AppCode) of a function.
CREATE TABLE S_RelFunc (
  ID          INTEGER PRIMARY KEY AUTOINCREMENT,
  FuncCode    TEXT DEFAULT '',
  RelFuncCode TEXT DEFAULT '',
  SortID      INTEGER DEFAULT 0
);

-- Positions and groups of users (team leaders see their group's customers).
CREATE TABLE T_BonusPositionRule (
  ID           INTEGER PRIMARY KEY AUTOINCREMENT,
  GroupName    TEXT DEFAULT '',
  PositionName TEXT DEFAULT '',
  UserID       INTEGER DEFAULT 0
);

-- Attendance terminal records.
CREATE TABLE T_EmpAttendData (
  ID             INTEGER PRIMARY KEY AUTOINCREMENT,
  AttendDate     TEXT DEFAULT '',
  AttendDateTime TEXT DEFAULT '',
  EmployeeNo     TEXT DEFAULT '',
  InOutMode      INTEGER DEFAULT 0,
  LastUpdateDate TEXT DEFAULT '',
  Status         TEXT DEFAULT '',
  UserName       TEXT DEFAULT '',
  VerifyMode     INTEGER DEFAULT 0,
  Workcode       INTEGER DEFAULT 0
);

-- Shop settings, one row per key (SetType).
CREATE TABLE S_SysSetting (
  ID      INTEGER PRIMARY KEY AUTOINCREMENT,
  SetType TEXT DEFAULT '',
  SetVal  TEXT DEFAULT ''
);

-- Operation log.
CREATE TABLE T_Log (
  ID            INTEGER PRIMARY KEY AUTOINCREMENT,
  CreateDate    TEXT DEFAULT '',
  FuncName      TEXT DEFAULT '',
  IsDeleted     INTEGER DEFAULT 0,
  ModelName     TEXT DEFAULT '',
  OperateDate   TEXT DEFAULT '',
  OperateRemark TEXT DEFAULT '',
  OperateType   TEXT DEFAULT '',
  UserID        INTEGER DEFAULT 0,
  UserName      TEXT DEFAULT ''
);

-- Reminders; FrmType is the kind, FrmCode the record the reminder belongs to.
CREATE TABLE T_Warning (
  ID             INTEGER PRIMARY KEY AUTOINCREMENT,
  CreateDate     TEXT DEFAULT '',
  CustID         TEXT DEFAULT '',
  FrmCode        TEXT DEFAULT '',
  FrmType        INTEGER DEFAULT 0,
  WarningContent TEXT DEFAULT '',
  WarningDate    TEXT DEFAULT ''
);

-- Change and mobile files a committed save still owes (sync/outbox.h): the writer, its
-- arguments as a JSON array of texts, the change-file versions reserved for it, and the time
-- stamp its mobile file names carry. A row goes once its files are durable.
CREATE TABLE S_Outbox (
  ID           INTEGER PRIMARY KEY AUTOINCREMENT,
  Writer       TEXT NOT NULL DEFAULT '',
  Args         TEXT NOT NULL DEFAULT '[]',
  FirstVersion INTEGER NOT NULL DEFAULT 0,
  Versions     INTEGER NOT NULL DEFAULT 0,
  Stamp        TEXT NOT NULL DEFAULT '',
  CreateDate   TEXT NOT NULL DEFAULT ''
);

-- Changes queued for the mobile shop; Flag 0 while not yet sent.
CREATE TABLE S_DataSyncMob (
  ID         INTEGER PRIMARY KEY AUTOINCREMENT,
  BillCode   TEXT DEFAULT '',
  bIsDel     INTEGER DEFAULT 0,
  CreateDate TEXT DEFAULT '',
  DataType   TEXT DEFAULT '',
  Flag       INTEGER DEFAULT 0
);

-- ============================================================================
-- Reports
-- ============================================================================

-- Print reports per function: report name, print table, template file.
CREATE TABLE T_RptList (
  ID        INTEGER PRIMARY KEY AUTOINCREMENT,
  FuncName  TEXT DEFAULT '',
  IsDefault INTEGER DEFAULT 0,
  RptFile   TEXT DEFAULT '',
  RptName   TEXT DEFAULT '',
  RptTName  TEXT DEFAULT '',
  SortID    INTEGER DEFAULT 0
);

-- Columns of each print table, in print order.
CREATE TABLE T_RptDefine (
  ID         INTEGER PRIMARY KEY AUTOINCREMENT,
  RptColCode TEXT DEFAULT '',
  RptColName TEXT DEFAULT '',
  RptTName   TEXT DEFAULT '',
  SortID     INTEGER DEFAULT 0
);

-- Daily sales report, emptied and refilled by the report.
CREATE TABLE R_DAYSALERPT (
  ID              INTEGER PRIMARY KEY AUTOINCREMENT,
  AvgCustAmount   REAL DEFAULT 0,
  CashAmount      REAL DEFAULT 0,
  CashTotal       REAL DEFAULT 0,
  POSAmount       REAL DEFAULT 0,
  POSAmount3      REAL DEFAULT 0,
  POSAmount4      REAL DEFAULT 0,
  POSAmount5      REAL DEFAULT 0,
  POSAmount6      REAL DEFAULT 0,
  POSAmount7      REAL DEFAULT 0,
  POSAmount8      REAL DEFAULT 0,
  POSTotal        REAL DEFAULT 0,
  RptDate         TEXT DEFAULT '',
  RptDateStart    TEXT DEFAULT '',
  SaleTotalAmount REAL DEFAULT 0,
  ShopName        TEXT DEFAULT '',
  TotalAmount     REAL DEFAULT 0,
  TotalCount      TEXT DEFAULT '',
  TotalCustNum    REAL DEFAULT 0,
  TypeName        TEXT DEFAULT '',
  UserName        TEXT DEFAULT ''
);

-- ============================================================================
-- Views
-- ============================================================================

-- One row per sellable item: each product item with its product, type, unit, style,
-- supplier and SKU values, and each product that has no item rows (its
-- ProdItemID is then ''). Status is '1' when both the product and the item are active.
CREATE VIEW V_PRODLISTEX AS
SELECT
  p.ProdID AS ProdID,
  i.ProdItemID AS ProdItemID,
  p.ProdCode AS ProdCode,
  i.ProdItemCode AS ProdItemCode,
  p.ProdName AS ProdName,
  i.ProdItemName AS ProdItemName,
  CASE WHEN i.ERPCode <> '' THEN i.ERPCode ELSE p.ERPCode END AS ERPCode,
  CASE WHEN i.SearchCode <> '' THEN i.SearchCode ELSE p.SearchCode END AS SearchCode,
  CAST(CASE WHEN p.Status = 1 AND i.Status = 1 THEN 1 ELSE 0 END AS TEXT) AS Status,
  p.TypeFlag AS TypeFlag,
  p.TypeID AS TypeID,
  (SELECT t.ProdTypeName FROM T_ProdType t WHERE t.ProdTypeID = p.TypeID LIMIT 1) AS ProdTypeName,
  p.UnitID AS UnitID,
  (SELECT u.UnitName FROM T_Unit u WHERE u.UnitID = p.UnitID LIMIT 1) AS UnitName,
  p.ProdStyleID AS ProdStyleID,
  (SELECT s.BaseName FROM T_BaseData s
    WHERE s.BaseType = 13 AND s.ID = p.ProdStyleID LIMIT 1) AS ProdStyleName,
  CASE WHEN i.ProdSup <> '' THEN i.ProdSup ELSE p.ProdSup END AS ProdSup,
  p.SUPID AS SUPID,
  (SELECT c.CustName FROM T_Customer c WHERE c.CustCode = p.SUPID LIMIT 1) AS SUPName,
  p.SKUID AS SKUID,
  i.SKUVal AS SKUVal,
  ifnull(k.SKUVal0, '') AS SKUVal0,
  ifnull(k.SKUVal1, '') AS SKUVal1,
  ifnull(k.SKUVal2, '') AS SKUVal2,
  ifnull(k.SKUVal3, '') AS SKUVal3,
  ifnull(k.SKUVal4, '') AS SKUVal4,
  ifnull(k.SKUVal5, '') AS SKUVal5,
  ifnull(k.SKUVal6, '') AS SKUVal6,
  ifnull(k.SKUVal7, '') AS SKUVal7,
  ifnull(k.SKUVal8, '') AS SKUVal8,
  ifnull(k.SKUVal9, '') AS SKUVal9,
  ifnull(k.SKUVal10, '') AS SKUVal10,
  ifnull(k.SKUVal11, '') AS SKUVal11,
  ifnull(k.SKUVal12, '') AS SKUVal12,
  ifnull(k.SKUVal13, '') AS SKUVal13,
  ifnull(k.SKUVal14, '') AS SKUVal14,
  ifnull(k.SKUVal15, '') AS SKUVal15,
  ifnull(k.SKUVal16, '') AS SKUVal16,
  ifnull(k.SKUVal17, '') AS SKUVal17,
  ifnull(k.SKUVal18, '') AS SKUVal18,
  ifnull(k.SKUVal19, '') AS SKUVal19,
  i.CostPrice AS CostPrice,
  i.InPrice AS InPrice,
  i.SalePrice AS SalePrice,
  i.WholeSalePrice AS WholeSalePrice,
  i.LowSalePrice AS LowSalePrice,
  p.ProfitRate AS ProfitRate,
  i.CurStock AS CurStock,
  i.LowStock AS LowStock,
  i.HightStock AS HightStock,
  p.PackNum AS PackNum,
  p.ShowUnitRate AS ShowUnitRate,
  i.WeightPcs AS WeightPcs,
  p.IsIMEI AS IsIMEI,
  CASE WHEN i.Img <> '' THEN i.Img ELSE p.Img END AS Img,
  CASE WHEN i.Remark <> '' THEN i.Remark ELSE p.Remark END AS Remark
FROM T_ProdItem i
JOIN T_Prod p ON p.ProdID = i.ProdID
LEFT JOIN T_ProdSKU k ON k.ProdItemID = i.ProdItemID
UNION ALL
SELECT
  p.ProdID,
  '',
  p.ProdCode,
  '',
  p.ProdName,
  '',
  p.ERPCode,
  p.SearchCode,
  CAST(CASE WHEN p.Status = 1 THEN 1 ELSE 0 END AS TEXT),
  p.TypeFlag,
  p.TypeID,
  (SELECT t.ProdTypeName FROM T_ProdType t WHERE t.ProdTypeID = p.TypeID LIMIT 1),
  p.UnitID,
  (SELECT u.UnitName FROM T_Unit u WHERE u.UnitID = p.UnitID LIMIT 1),
  p.ProdStyleID,
  (SELECT s.BaseName FROM T_BaseData s WHERE s.BaseType = 13 AND s.ID = p.ProdStyleID LIMIT 1),
  p.ProdSup,
  p.SUPID,
  (SELECT c.CustName FROM T_Customer c WHERE c.CustCode = p.SUPID LIMIT 1),
  p.SKUID,
  '',
  '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', '',
  p.CostPrice,
  p.InPrice,
  p.SalePrice,
  p.WholeSalePrice,
  p.LowSalePrice,
  p.ProfitRate,
  p.CurStock,
  p.LowStock,
  p.HightStock,
  p.PackNum,
  p.ShowUnitRate,
  p.WeightPcs,
  p.IsIMEI,
  p.Img,
  p.Remark
FROM T_Prod p
WHERE NOT EXISTS (SELECT 1 FROM T_ProdItem x WHERE x.ProdID = p.ProdID);

-- The host's functions with the right code each needs. IsPrivCode is 1 when a right is
-- needed at all.
CREATE VIEW V_FUNCRPRI AS
SELECT
  f.ID AS ID,
  f.FuncCode AS FuncCode,
  f.FuncName AS FuncName,
  f.FuncDesp AS FuncDesp,
  f.ParentCode AS ParentCode,
  f.FuncType AS FuncType,
  f.FuncStyle AS FuncStyle,
  f.FuncFlag AS FuncFlag,
  f.AppDllCode AS AppDllCode,
  f.AppDllPath AS AppDllPath,
  f.PrivCode AS PrivCode,
  CASE WHEN f.PrivCode <> '' THEN 1 ELSE 0 END AS IsPrivCode,
  f.ProdType AS ProdType,
  f.SmallIco AS SmallIco,
  f.BigIco AS BigIco,
  f.SortID AS SortID,
  f.Status AS Status
FROM T_Function f;

-- ============================================================================
-- Indexes for the frequent look-ups
-- ============================================================================

-- Customers, contacts and customer care
CREATE INDEX idx_Customer_CustCode ON T_Customer(CustCode);
CREATE INDEX idx_Customer_CustName ON T_Customer(CustName, CustType);
CREATE INDEX idx_Customer_SearchCode ON T_Customer(SearchCode);
CREATE INDEX idx_Customer_ParentCode ON T_Customer(ParentCode);
CREATE INDEX idx_Customer_VipTypeName ON T_Customer(VipTypeName);
CREATE INDEX idx_Customer_VipTypeID ON T_Customer(VipTypeID);
CREATE INDEX idx_Contact_CompanyCode ON T_Contact(CompanyCode, ContactName);
CREATE INDEX idx_Contact_CompanyName ON T_Contact(CompanyName, ContactName);
CREATE INDEX idx_ContactGroup_ContactID ON T_ContactGroup(ContactID);
CREATE INDEX idx_ContactGroup_BaseTypeName ON T_ContactGroup(BaseTypeName);
CREATE INDEX idx_Communicate_FileKey ON T_Communicate(FileKey);
CREATE INDEX idx_Communicate_CompanyCode ON T_Communicate(CompanyCode);
CREATE INDEX idx_Communicate_CompanyName ON T_Communicate(CompanyName);
CREATE INDEX idx_Communicate_ContactID ON T_Communicate(ContactID);
CREATE INDEX idx_Communicate_BillCode ON T_Communicate(BillCode);
CREATE INDEX idx_CustData_CustID ON T_CustData(CustID);
CREATE INDEX idx_CustomerPriceSet_CompanyCode ON T_CustomerPriceSet(CompanyCode);
CREATE INDEX idx_CustomerPriceSet_CompanyName ON T_CustomerPriceSet(CompanyName);
CREATE INDEX idx_BaseData_Type ON T_BaseData(BaseType, BaseName);
CREATE INDEX idx_CustAppointment_Day ON T_CustAppointment(AppointmentDate, EmpName);
CREATE INDEX idx_Callback_CSRecordID ON T_Callback(CSRecordID);
CREATE INDEX idx_Callback_CallbackID ON T_Callback(CallbackID);
CREATE INDEX idx_GlassesHistory_FileKey ON T_GlassesHistory(FileKey);
CREATE INDEX idx_GlassesHistory_BillCode ON T_GlassesHistory(BillCode);
CREATE INDEX idx_GlassesHistory_CompanyCode ON T_GlassesHistory(CompanyCode);
CREATE INDEX idx_SMS_Template_OrderNo ON T_SMS_Template(OrderNo);

-- Member cards, points and service cards
CREATE INDEX idx_VipCard_CardNo ON T_VipCard(CardNo);
CREATE INDEX idx_VipCard_CardID ON T_VipCard(CardID);
CREATE INDEX idx_VipCard_CustCode ON T_VipCard(CustCode);
CREATE INDEX idx_VipCard_InitPassWord ON T_VipCard(InitPassWord);
CREATE INDEX idx_VipCard_CustName ON T_VipCard(CustName);
CREATE INDEX idx_VipCard_CreateDate ON T_VipCard(CreateDate);
CREATE INDEX idx_VipCardItem_CardID ON T_VipCardItem(CardID, ProdID, ProdItemID);
CREATE INDEX idx_VipCardItem_CardItemID ON T_VipCardItem(CardItemID);
CREATE INDEX idx_VipCardItem_CardNo ON T_VipCardItem(CardNo);
CREATE INDEX idx_VipCardOptList_OptID ON T_VipCardOptList(OptID);
CREATE INDEX idx_VipCardOptList_CardID ON T_VipCardOptList(CardID, OptType);
CREATE INDEX idx_VipCardOptList_CardNo ON T_VipCardOptList(CardNo);
CREATE INDEX idx_VipCardOptList_CustCode ON T_VipCardOptList(CustCode);
CREATE INDEX idx_VipCardOptList_UpdateDate ON T_VipCardOptList(UpdateDate);
CREATE INDEX idx_VipCardOptList_OptDate ON T_VipCardOptList(OptDate);
CREATE INDEX idx_VipMemberScore_FileKey ON T_VipMemberScore(FileKey);
CREATE INDEX idx_VipMemberScore_CompanyCode ON T_VipMemberScore(CompanyCode);
CREATE INDEX idx_VipMemberScore_CompanyName ON T_VipMemberScore(CompanyName);
CREATE INDEX idx_VipMemberScore_ScoreBillCode ON T_VipMemberScore(ScoreBillCode, ScoreType);
CREATE INDEX idx_VipMemberScore_VipCardNo ON T_VipMemberScore(VipCardNo);
CREATE INDEX idx_VipLevelSet_LevelName ON T_VipLevelSet(LevelName);
CREATE INDEX idx_Coupons_CouponNo ON T_Coupons(CouponNo);
CREATE INDEX idx_Coupons_FileKey ON T_Coupons(FileKey);
CREATE INDEX idx_Services_ServiceID ON T_Services(ServiceID);
CREATE INDEX idx_Services_ServiceName ON T_Services(ServiceName);
CREATE INDEX idx_CustSerCard_CSCID ON T_CustSerCard(CSCID);
CREATE INDEX idx_CustSerCard_CustID ON T_CustSerCard(CustID);
CREATE INDEX idx_CustSerCard_BillCode ON T_CustSerCard(BillCode);
CREATE INDEX idx_CustSerCard_FileKey ON T_CustSerCard(FileKey);
CREATE INDEX idx_CSRecords_CSRecordID ON T_CSRecords(CSRecordID);
CREATE INDEX idx_CSRecords_CSCID ON T_CSRecords(CSCID);
CREATE INDEX idx_CSRecords_ServiceID ON T_CSRecords(ServiceID);
CREATE INDEX idx_CSRecords_BillCode ON T_CSRecords(BillCode);
CREATE INDEX idx_CSRecords_CustID ON T_CSRecords(CustID);
CREATE INDEX idx_CSRecords_FileKey ON T_CSRecords(FileKey);

-- Sales documents
CREATE INDEX idx_Sale_BillCode ON T_Sale(BillCode);
CREATE INDEX idx_Sale_ClientBillCode ON T_Sale(ClientBillCode);
CREATE INDEX idx_Sale_FileKey ON T_Sale(FileKey);
CREATE INDEX idx_Sale_CompanyCode ON T_Sale(CompanyCode, BillDate);
CREATE INDEX idx_Sale_CompanyName ON T_Sale(CompanyName);
CREATE INDEX idx_Sale_BillDate ON T_Sale(BillDate);
CREATE INDEX idx_Sale_CreateDate ON T_Sale(CreateDate);
CREATE INDEX idx_SaleList_SaleID ON T_SaleList(SaleID);
CREATE INDEX idx_SaleList_SaleBillCode ON T_SaleList(SaleBillCode);
CREATE INDEX idx_SaleList_Product ON T_SaleList(SaleCode, SaleItemID);
CREATE INDEX idx_SaleList_CompanyCode ON T_SaleList(CompanyCode);
CREATE INDEX idx_SaleList_CompanyName ON T_SaleList(CompanyName);
CREATE INDEX idx_SaleList_RowID ON T_SaleList(RowID);
CREATE INDEX idx_SaleOrderMain_BillCode ON T_SaleOrderMain(BillCode);
CREATE INDEX idx_SaleOrderMain_ClientBillCode ON T_SaleOrderMain(ClientBillCode);
CREATE INDEX idx_SaleOrderMain_BillDate ON T_SaleOrderMain(BillDate);
CREATE INDEX idx_SaleOrderMain_CompanyCode ON T_SaleOrderMain(CompanyCode);
CREATE INDEX idx_SaleOrderItem_OrderID ON T_SaleOrderItem(OrderID);
CREATE INDEX idx_SaleOrderItem_BillCode ON T_SaleOrderItem(BillCode);
CREATE INDEX idx_SaleOrderItem_RowID ON T_SaleOrderItem(RowID);
CREATE INDEX idx_SaleOrderItem_CompanyCode ON T_SaleOrderItem(CompanyCode);
CREATE INDEX idx_SaleOfferMain_BillCode ON T_SaleOfferMain(BillCode);
CREATE INDEX idx_SaleOfferMain_ClientBillCode ON T_SaleOfferMain(ClientBillCode);
CREATE INDEX idx_SaleOfferMain_CompanyCode ON T_SaleOfferMain(CompanyCode);
CREATE INDEX idx_SaleOfferItem_SaleID ON T_SaleOfferItem(SaleID);
CREATE INDEX idx_SaleOfferItem_Product ON T_SaleOfferItem(ProdID, ProdItemID, ProdShowUnitCode);
CREATE INDEX idx_SaleOfferItem_CompanyCode ON T_SaleOfferItem(CompanyCode);
CREATE INDEX idx_TempPosBill_BillCode ON T_TempPosBill(BillCode);
CREATE INDEX idx_SaleTable_TableNo ON T_SaleTable(TableNo);
CREATE INDEX idx_SaleTable_BillCode ON T_SaleTable(BillCode);
CREATE INDEX idx_BillExtend_BillID ON T_BillExtend(BillID);
CREATE INDEX idx_BillExtendSet_BillType ON T_BillExtendSet(BillType, PageType);
CREATE INDEX idx_BillListExtend_BillID ON T_BillListExtend(BillID, BillItemID);
CREATE INDEX idx_BillListExtend_BillListExID ON T_BillListExtend(BillListExID);
CREATE INDEX idx_BillCode_Period ON T_BillCode(BillType, YearMonth);
CREATE INDEX idx_Bill2BillLog_FromID ON S_Bill2BillLog(FromID);
CREATE INDEX idx_Bill2BillLog_ToID ON S_Bill2BillLog(ToID);
CREATE INDEX idx_MobOrder_BillCode ON T_MobOrder(BillCode);
CREATE INDEX idx_CloudOrderMain_OrderKey ON T_CloudOrderMain(OrderKey);
CREATE INDEX idx_CloudOrderItem_OrderKey ON T_CloudOrderItem(OrderKey);

-- Purchases and requisitions
CREATE INDEX idx_Purchase_BillCode ON T_Purchase(BillCode);
CREATE INDEX idx_Purchase_ClientBillCode ON T_Purchase(ClientBillCode);
CREATE INDEX idx_PurchaseList_Product ON T_PurchaseList(ProdCode, ProdItemID);
CREATE INDEX idx_PurchaseList_PurBillCode ON T_PurchaseList(PurBillCode);
CREATE INDEX idx_PurOrderMain_BillCode ON T_PurOrderMain(BillCode);
CREATE INDEX idx_PurOrderMain_ClientBillCode ON T_PurOrderMain(ClientBillCode);
CREATE INDEX idx_BOMOrderItem_BillCode ON T_BOMOrderItem(BillCode);
CREATE INDEX idx_ReqStore_BillCode ON T_ReqStore(BillCode);
CREATE INDEX idx_ReqStoreItem_FileKey ON T_ReqStoreItem(FileKey);

-- Receipts, accounts and balances
CREATE INDEX idx_Receipts_RecCode ON T_Receipts(RecCode);
CREATE INDEX idx_Receipts_BillCode ON T_Receipts(BillCode, BillType);
CREATE INDEX idx_Receipts_BillID ON T_Receipts(BillID);
CREATE INDEX idx_Receipts_MainBillID ON T_Receipts(MainBillID);
CREATE INDEX idx_Receipts_SrcBillFileKey ON T_Receipts(SrcBillFileKey);
CREATE INDEX idx_Receipts_CompanyCode ON T_Receipts(CompanyCode);
CREATE INDEX idx_Receipts_AccountID ON T_Receipts(AccountID);
CREATE INDEX idx_Receipts_RecDate ON T_Receipts(RecDate);
CREATE INDEX idx_ReceiptsMain_RecCode ON T_ReceiptsMain(RecCode);
CREATE INDEX idx_ReceiptsMain_BillCode ON T_ReceiptsMain(BillCode, BillType);
CREATE INDEX idx_ReceiptsMain_ClientBillCode ON T_ReceiptsMain(ClientBillCode);
CREATE INDEX idx_ReceiptsMain_CompanyCode ON T_ReceiptsMain(CompanyCode);
CREATE INDEX idx_Account_AccName ON T_Account(AccName);
CREATE INDEX idx_Currency_CurName ON T_Currency(CurName);
CREATE INDEX idx_MonthBalance_BalDate ON T_MonthBalance(BillType, BalDate);
CREATE INDEX idx_MonthBalance_BalID ON T_MonthBalance(BalID);
CREATE INDEX idx_MonthBalanceAmount_BalID ON T_MonthBalanceAmount(BalID);
CREATE INDEX idx_MonthBalanceAmount_BalDate ON T_MonthBalanceAmount(BalDate);
CREATE INDEX idx_SMS_Send_SendID ON T_SMS_Send(SendID);
CREATE INDEX idx_SMS_Send_Status ON T_SMS_Send(Status);
CREATE INDEX idx_SMS_SendItem_SendID ON T_SMS_SendItem(SendID, Batch);

-- Products, units and stock
CREATE INDEX idx_Prod_ProdID ON T_Prod(ProdID);
CREATE INDEX idx_Prod_ProdCode ON T_Prod(ProdCode);
CREATE INDEX idx_Prod_ProdName ON T_Prod(ProdName);
CREATE INDEX idx_ProdItem_ProdID ON T_ProdItem(ProdID, ProdItemID);
CREATE INDEX idx_ProdItem_ProdItemID ON T_ProdItem(ProdItemID);
CREATE INDEX idx_ProdItem_ProdItemCode ON T_ProdItem(ProdItemCode);
CREATE INDEX idx_ProdSKU_ProdItemID ON T_ProdSKU(ProdItemID);
CREATE INDEX idx_SKU_SKUID ON T_SKU(SKUID, Type);
CREATE INDEX idx_ProdType_ProdTypeID ON T_ProdType(ProdTypeID);
CREATE INDEX idx_Unit_UnitID ON T_Unit(UnitID);
CREATE INDEX idx_Unit_UnitName ON T_Unit(UnitName);
CREATE INDEX idx_MultiUnit_ProdID ON T_MultiUnit(ProdID, UnitID);
CREATE INDEX idx_ProdIMEI_IMEINO ON T_ProdIMEI(IMEINO);
CREATE INDEX idx_ProdIMEI_FileKey ON T_ProdIMEI(FileKey);
CREATE INDEX idx_ProdIMEI_BillCode ON T_ProdIMEI(BillCode);
CREATE INDEX idx_ProdStock_Product ON T_ProdStock(ProdID, ProdItemID, ChangeDate);
CREATE INDEX idx_ProdStock_FileKey ON T_ProdStock(FileKey);
CREATE INDEX idx_ProdStock_BillCode ON T_ProdStock(BillCode);
-- Stock before a movement: the sum is read from the index alone, however long the
-- item's history.
CREATE INDEX idx_ProdStock_OldStock ON T_ProdStock(ProdID, ProdItemID, Warehouse, ChangeDate,
  BillCode, Count);
-- Open batches only: drawing and batch costing skip the item's used-up history.
CREATE INDEX idx_ProdStock_OpenBatch ON T_ProdStock(ProdID, ProdItemID, ChangeDate)
  WHERE NewStock > 0 AND (NewStock-SendCount)>0 AND Status !=1;
CREATE INDEX idx_ProdStockPc_OutFileKey ON T_ProdStockPc(OutFileKey);
CREATE INDEX idx_ProdStockPc_InFileKey ON T_ProdStockPc(InFileKey);
CREATE INDEX idx_ProdCost_Product ON T_ProdCost(ProdID, ProdItemID, ChangeDate);
CREATE INDEX idx_ProdBOM_Rel ON T_ProdBOM(RelProdID, RelProdItemID);
CREATE INDEX idx_ProdBOM_Main ON T_ProdBOM(MainProdID, MainProdItemID);
CREATE INDEX idx_ProdPriceGroupRel_ProdID ON T_ProdPriceGroupRel(ProdID, ProdItemID);
CREATE INDEX idx_ProdPriceGroup_Name ON T_ProdPriceGroup(PriceGroupName);
CREATE INDEX idx_ProdRepBill_FileKey ON T_ProdRepBill(FileKey);
CREATE INDEX idx_ProdRepBill_IMEINO ON T_ProdRepBill(IMEINO);
CREATE INDEX idx_ProdRepBill_RepBillCode ON T_ProdRepBill(RepBillCode);

-- Users, functions, settings, logs and synchronisation
CREATE INDEX idx_User_UserName ON T_User(UserName);
CREATE INDEX idx_User_Privilege_User ON T_User_Privilege(UserID, PrivCode);
CREATE INDEX idx_Function_Parent ON T_Function(ParentCode, FuncType, SortID);
CREATE INDEX idx_Function_FuncCode ON T_Function(FuncCode);
CREATE INDEX idx_RelFunc_FuncCode ON S_RelFunc(FuncCode);
CREATE INDEX idx_BonusPositionRule_UserID ON T_BonusPositionRule(UserID);
CREATE INDEX idx_BonusPositionRule_GroupName ON T_BonusPositionRule(GroupName);
CREATE INDEX idx_EmpAttendData_Employee ON T_EmpAttendData(EmployeeNo, AttendDate);
CREATE INDEX idx_SysSetting_SetType ON S_SysSetting(SetType);
CREATE INDEX idx_Warning_Frm ON T_Warning(FrmCode, FrmType);
CREATE INDEX idx_DataSyncMob_Pending ON S_DataSyncMob(DataType, BillCode, Flag);

-- Reports
CREATE INDEX idx_RptList_RptName ON T_RptList(RptName);
CREATE INDEX idx_RptList_FuncName ON T_RptList(FuncName);
CREATE INDEX idx_RptDefine_RptTName ON T_RptDefine(RptTName);
