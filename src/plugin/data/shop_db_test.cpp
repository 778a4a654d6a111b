/*
 * Checks that the shop schema matches what the module's statements use: every table, view and
 * column exists, the seed rows a new shop needs are present, and every catalogue report can fill
 * its print table. It also checks how CreateShopDatabases treats an existing shop and a broken
 * script. The first three tests work through the connections and log helper of VekTestHome. The
 * last two close or bypass those connections and call CreateShopDatabases on a home folder. The
 * broken-script test picks its own schema folder through the VEK_SCHEMA_DIR environment variable,
 * which ShopSchemaDir reads at each call.
 */
#include "data/shop_db.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/test_home.h"
#include "vekcommon/util.h"

namespace {

namespace fs = std::filesystem;

// Every table and view the module's statements name, with the columns they name.
// The print tables live in the print database.
struct TableColumns {
  // Table or view name, looked up as given.
  const char* table;
  // Column names separated by spaces; an empty text checks only that the table exists.
  const char* columns;
};
// One entry per table or view. Each listed column is checked one by one, so a missing column is
// reported as table.column without stopping the check of the others. T_ReqStore has an empty list,
// so only its presence is tested.
const TableColumns kModuleTables[] = {
    {"T_Customer",
     "Addr Area BalanceAmount BirthDay ClientNo ContactList CreateDate CurAmount CurID "
     "CurName CurScore CustCode CustName CustPhotoID CustPhotoName CustType Discount Email "
     "Fax ID InitAmount InitBalAmount InitScore InvoiceName IsClient IsDelete IsDisable "
     "LastSaleDate OrderDays ParentCode PaymentTime PersonNo PostCode QQ Remark ScoreType "
     "SearchCode Sex TaxRate Tel UpdateDate UserID VipCard VipTypeID VipTypeName"},
    {"T_Contact",
     "BaseTypeName CompanyCode CompanyName ContactBirth ContactName ContactPhone ContactQQ "
     "ID IsChecked IsSendMsg SearchCode"},
    {"T_ContactGroup",
     "BaseTypeName ContactID"},
    {"T_Communicate",
     "BillCode ComAfter ComContent ComDate CompanyCode CompanyName ContactID ContactName "
     "ContactTel CreateDate EmployeeID EmployeeName FileKey ID LastUpdateDate Status"},
    {"T_CustData",
     "AdviserID CreateDate CustID DataName DataType DataVal UpdateDate UserID"},
    {"T_CustomerPriceSet",
     "CompanyCode CompanyName CompanySaleType CompanyType DiscountRate ID PriceSet"},
    {"T_BaseData",
     "BaseName BaseType BaseTypeName ID IsDelete SearchCode"},
    {"T_CustAppointment",
     "AppointmentDate CreateDate CustName EmpName ID Remark Status TimeFrom TimeTo "
     "UpdateDate"},
    {"T_Callback",
     "CallbackContent CallbackDate CallbackID CallBackUserID CSRecordID CustID ID "
     "UpdateDate UserID"},
    {"T_GlassesHistory",
     "BillCode CompanyCode CompanyName CreateDate FileKey GlassesDate GlassesInfo "
     "GlassesInfoType GlassesModel Remark UpdateDate"},
    {"T_SMS_Template",
     "Content IsAudit OrderNo Title"},
    {"T_VipCard",
     "AddAmount CardID CardName CardNameID CardNo CardType CreateDate CustCode CustName "
     "DiscountRate EndDate FreeAmount InitPassWord LeaveAmount PassWord Remark ShopName "
     "StartDate Status UpdateDate UsedAmount UserID UserName VipTypeName"},
    {"T_VipCardItem",
     "AddAmount CardID CardItemID CardName CardNo FreeAmount LeaveAmount ProdID ProdItemID "
     "Status UpdateDate UsedAmount"},
    {"T_VipCardOptList",
     "AddAmount BillAmount CardID CardNo CardType CreateDate CustCode CustName Discount "
     "EndDate FreeAmount GetAmount IsDelete IsTongji OptDate OptID OptType ProdID "
     "ProdItemID Remark ShopName StartDate UpdateDate UserID UserName"},
    {"T_VipMemberScore",
     "Amount CompanyCode CompanyName CreateDate FileKey ID Remark Score ScoreBillCode "
     "ScoreType UpdateDate VipCardNo"},
    {"T_VipLevelSet",
     "Discount ID LevelName LevelType SearchCode Status"},
    {"T_ScoreAndDiscountRule",
     "RuleSetType RuleType SetVal"},
    {"T_Coupons",
     "BillCode CouponNo FileKey Status UsedDate"},
    {"T_Services",
     "CostPrice CreateDate Remark SalePrice SearchCode SerType ServiceCode ServiceID "
     "ServiceName Status Times TypeID UpdateDate UserID"},
    {"T_CustSerCard",
     "AdviserID BillCode ClientBillCode ClientNo CreateDate CSCID CustID DiscountPrice "
     "EndDate GetAmount ID IsClient LastPayAmount OweAmount PayEndDate ProdID ProdItemID "
     "Remark SalePrice SerCardType ServiceContent StartDate TotalTime UpdateDate UsedTime "
     "UserID"},
    {"T_CSRecords",
     "AdviserID Amount BillCode BonusPrice CallBackID ClientBillCode ClientNo CreateDate "
     "CSCID CSRecordID CustID DiscountPrice DoneDate DoUserID GetAmount ID IsClient IsFree "
     "LastPayAmount NextDate OweAmount Remark SaleBillCode SaleCount SalePrice ServiceID "
     "Times UpdateDate UserID"},
    {"T_Sale",
     "AuditDate AuditUserID BalAmount BillAmount BillCode BillDate BillType BizStatus "
     "ClientBillCode ClientNo CompanyCode CompanyName Copies CreateDate DiscountAmount "
     "DiscountRate EmpID EmpName FileKey GetAmount IsClient IsSystem LastUpdateDate "
     "LogisticsName OweAmount PaymentType ProdName ProdSNO RecBillGetAmount Remark SaleID "
     "SendAddr TaxAmount TaxRate TotalBonus TotalSaleCost UserID UserName"},
    {"T_SaleList",
     "Bonus Coefficient CompanyCode CompanyName Copies CreateDate DeductCount ID IsSystem "
     "LastUpdateDate ProdItemID ProdName ProdSNO ProdSNOFlag Remark RowID SaleAmount "
     "SaleBillCode SaleCode SaleContent SaleCost SaleCount SaleDate SaleDiscountPrice "
     "SaleDiscountRate SaleID SaleItemID SalePicture SalePrice SaleProperty SaleSearchCode "
     "SaleShowCount SaleShowPrice SaleShowUnitCode SaleUnitCode TaxAmount TaxRate"},
    {"T_SaleOrderMain",
     "AuditStatus BillAmount BillCode BillDate ClientBillCode ClientNo CompanyCode "
     "CompanyName CreateDate DiscountAmount DiscountRate FileKey GetAmount LastUpdateDate "
     "OrderCount OrderID OrderStatus OweAmount PayBillGetAmount RecCount Remark SendAddr "
     "UserID UserName"},
    {"T_SaleOrderItem",
     "AuditStatus BillCode BillDate Coefficient CompanyCode CompanyName FileKey ID "
     "IsSystem MD5 OrderCount OrderID OrderStatus ProdAmount ProdCount ProdDiscountPrice "
     "ProdDiscountRate ProdID ProdItemID ProdName ProdPicture ProdPrice ProdProperty "
     "ProdSearchCode ProdShowCount ProdShowPrice ProdShowUnitCode ProdUnitCode PurItemID "
     "RecCount Remark RowID"},
    {"T_SaleOfferMain",
     "BillAmount BillCode BillDate BillStatus BillType ClientBillCode ClientNo CompanyCode "
     "CompanyName CreateDate DiscountAmount DiscountRate FileKey IsClient IsSystem "
     "LastUpdateDate Remark SaleID SendAddr UserID UserName"},
    {"T_SaleOfferItem",
     "BillCode BillDate Coefficient CompanyCode CompanyName CreateDate ID IsSystem "
     "LastUpdateDate ProdAmount ProdCount ProdID ProdItemID ProdName ProdPicture ProdPrice "
     "ProdProperty ProdSearchCode ProdShowCount ProdShowPrice ProdShowUnitCode "
     "ProdUnitCode Remark SaleID"},
    {"T_TempPosBill",
     "Amount BillCode BillDate BillItem CustName UserName"},
    {"T_SaleTable",
     "BillCode CustomerName CustomerTel Remark Seats TableNo TableStatus TableType UserID "
     "UserName"},
    {"T_BillExtend",
     "BillID CreateDate CurID CurName ExRate Num17 Num18 Num6 Num7 Text1 Text10 Text11 "
     "Text18 Text19 Text2 Text20 Text3 Text4 Text5 Text6 Text7 Text8 Text9 User4 User5"},
    {"T_BillExtendSet",
     "BillType Caption DataType FieldKey isShow IsSystem PageType"},
    {"T_BillListExtend",
     "AddAmount BillID BillItemID BillListExID CreateDate EndDate FreeAmount "
     "LastUpdateDate LeaveAmount SaleVal0 SaleVal1 SaleVal2 SaleVal3 SaleVal4 SaleVal5 "
     "SaleVal6 SaleVal7 SecCount SecPrice SecUnitID SecUnitName SKUVal0 SKUVal1 SKUVal2 "
     "SKUVal3 SKUVal4 SKUVal5 SKUVal6 SKUVal7 StartDate"},
    {"T_BillCode",
     "BillType LastNO PreCode YearMonth"},
    {"T_MobOrder",
     "BillCode dataType FileKey ShopName Status"},
    {"T_CloudOrderMain",
     "CompanyName OrderKey OrderStatus"},
    {"T_CloudOrderItem",
     "AddAmount EndDate FreeAmount LeaveAmount OrderKey OrderStatus ProdAmount ProdCode "
     "ProdCount ProdID ProdItemID ProdName ProdPrice ProdProperty Remark SecUnitID "
     "SecUnitName SKUVal StartDate UnitName"},
    {"T_CloudProd",
     "CloudProdID CloudProdItemID ProdID ProdItemID"},
    {"T_CloudUser",
     "Address CompanyName Contactor IsCurrent Password Tel UserName"},
    {"T_Purchase",
     "AuditDate AuditUserID BillCode BizStatus ClientBillCode CompanyCode IsSystem PurID "
     "Remark SendAddr"},
    {"T_PurchaseList",
     "BillDate CompanyCode CompanyName ID ProdAmount ProdCode ProdDiscountRate ProdItemID "
     "ProdName ProdShowCount ProdShowPrice ProdShowUnitCode ProdUnitCode PurBillCode PurID "
     "Remark TaxRate"},
    {"T_PurOrderMain",
     "BillCode ClientBillCode"},
    {"T_BOMOrderItem",
     "AuditStatus BillCode BillDate BOMID CompanyCode CompanyName CreateDate FinalBOMID "
     "FinalItemCode FinalSupplierCode FinalSupplierName InAmount InCount InTaxAmount "
     "InTaxRate ItemCode LastUpdateDate OrderCount OrderStatus OutAmount OutCount "
     "OutTaxAmount OutTaxRate Price PriceTotal Remark SupplierCode SupplierName"},
    {"T_ReqStore",
     ""},
    {"T_ReqStoreItem",
     "FileKey InPrice"},
    {"T_Receipts",
     "AccountID AccountName AmountType BalanceAmount BillAmount BillCode BillID BillType "
     "ClientBillCode ClientNo CompanyCode CompanyName CreateDate FreeAmount ID IsClient "
     "LastUpdateDate MainBillID OweAmount ProjectID ProjectName RecAmount RecCode RecDate "
     "Remark SrcBillFileKey"},
    {"T_ReceiptsMain",
     "BillAmount BillCode BillID BillType ClientBillCode ClientNo CompanyCode CompanyName "
     "CreateDate FileKey FreeAmount ID IsClient LastUpdateDate OweAmount ProdCount "
     "ProdPrice RecAmount RecCode RecDate Remark UserID UserName"},
    {"T_Account",
     "AccID AccName CurID IsDefault IsPOS Status"},
    {"T_Currency",
     "CurID CurName IsBase"},
    {"T_Project",
     "AccountType CreateDate ID IsSystem LastUpdateDate ProjectName ProjectType SearchCode"},
    {"T_MonthBalance",
     "Amount1 Amount2 Amount3 BalDate BalID BillType ChangeAmount CreateDate ID "
     "LastBalDate OweAmount Remark SaleAmount TotalOweAmount TotalSaleAmount UserID "
     "UserName"},
    {"T_MonthBalanceAmount",
     "Amount1 Amount2 BalDate BalID CreateDate GetAmt ItemRemark OweAmt Remark SaleAmt "
     "TotalOweAmt TotalSaleAmt UserName"},
    {"T_Prod",
     "CheckStock CostPrice CreateDate CurStock ERPCode ExtData HightStock ID Img InitStock "
     "InPrice IsIMEI LowSalePrice LowStock ProdCode ProdID ProdName ProdStyleID ProdSup "
     "Remark SalePrice SearchCode SKUID Status SUPID TypeFlag TypeID UnitID UpdateDate "
     "WeightPcs WholeSalePrice"},
    {"T_ProdItem",
     "CheckStock CostPrice CreateDate CurStock ERPCode HightStock ID Img InitStock InPrice "
     "LowSalePrice LowStock MainID ProdID ProdItemCode ProdItemID ProdItemName ProdSup "
     "Remark SalePrice SearchCode SKUID SKUVal Status TypeFlag UpdateDate WeightPcs "
     "WholeSalePrice"},
    {"T_ProdSKU",
     "ItemID ProdItemID SKUVal0 SKUVal1 SKUVal10 SKUVal11 SKUVal12 SKUVal13 SKUVal14 "
     "SKUVal15 SKUVal16 SKUVal17 SKUVal18 SKUVal19 SKUVal2 SKUVal3 SKUVal4 SKUVal5 SKUVal6 "
     "SKUVal7 SKUVal8 SKUVal9"},
    {"T_SKU",
     "SKUID SKUVal Type"},
    {"T_SKUFilter",
     "SKUName SKUVal"},
    {"T_ProdType",
     "ParentID ProdTypeID ProdTypeName Remark SearchCode SKUID SortID Status TypeType"},
    {"T_Unit",
     "SearchCode SortID UnitID UnitName"},
    {"T_MultiUnit",
     "CreateDate ExRate InPrice IsShowStock MuUnitID ProdID SalePrice UnitID UpdateDate "
     "WholeSalePrice"},
    {"T_ProdIMEI",
     "BillCode BillDate BillType CreateDate CustID FileKey IMEICount IMEINO IMEIPwd ProdID "
     "ProdItemID UpdateDate"},
    {"T_ProdStock",
     "BillCode ChangeDate ChangeType CreateDate CustCode FileKey NewStock OldStock PcPrice "
     "Price ProdID ProdItemID RelFileKey Remark SendCount Status UserID Warehouse"},
    {"T_ProdStockPc",
     "CostPrice CreateDate InFileKey OutFileKey Price ProdID ProdItemID SendCount"},
    {"T_ProdCost",
     "BillCode ChangeDate ChangeType ID InPrice Price ProdCount ProdID ProdItemID Remark "
     "Status"},
    {"T_ProdBOM",
     "MainProdID MainProdItemID NumCount RelProdID RelProdItemID"},
    {"T_ProdBOMEX",
     "ID ItemCode SKU"},
    {"T_ProdPriceGroup",
     "CostPrice Fei1Sale Fei2Sale Fei3Sale InPrice LowSalePrice PriceGroupName SalePrice "
     "WholeSalePrice"},
    {"T_ProdPriceGroupRel",
     "PriceGroupName ProdID ProdItemID"},
    {"T_ProdSecPrice",
     "Price ProdID UnitID"},
    {"T_ProdSupp",
     "CustCode CustName ERPCode ProdID ProdItemID"},
    {"T_ProdTypeRemotePrintSet",
     "Comments PrintTmplName ProdTypeName"},
    {"T_ProdRepBill",
     "Amount BillCode BillDate CreateDate CustID FileKey IMEINO Remark RepBillCode "
     "RepBillDate UpdateDate"},
    {"V_PRODLISTEX",
     "CostPrice CurStock ERPCode Img InPrice PackNum ProdCode ProdID ProdItemID ProdName "
     "ProdStyleName ProdSup ProdTypeName ProfitRate Remark SalePrice ShowUnitRate SKUID "
     "SKUVal SKUVal0 SKUVal1 SKUVal10 SKUVal11 SKUVal12 SKUVal13 SKUVal14 SKUVal15 "
     "SKUVal16 SKUVal17 SKUVal18 SKUVal19 SKUVal2 SKUVal3 SKUVal4 SKUVal5 SKUVal6 SKUVal7 "
     "SKUVal8 SKUVal9 Status SUPName TypeFlag TypeID UnitID UnitName WeightPcs "
     "WholeSalePrice"},
    {"T_User",
     "Addr EmployeeNo ID IsAdmin IsDelete IsDisable IsFirstUse IsUser Password UserName"},
    {"T_User_Privilege",
     "PrivCode UserID"},
    {"V_FUNCRPRI",
     "AppDllCode AppDllPath BigIco FuncCode FuncDesp FuncFlag FuncName FuncStyle FuncType "
     "IsPrivCode ParentCode PrivCode ProdType SmallIco SortID Status"},
    {"S_VekApp",
     "AppCode AppDesp AppLogo AppName"},
    {"S_RelFunc",
     "FuncCode RelFuncCode"},
    {"T_BonusPositionRule",
     "GroupName PositionName UserID"},
    {"T_EmpAttendData",
     "AttendDate AttendDateTime EmployeeNo InOutMode LastUpdateDate Status UserName "
     "VerifyMode Workcode"},
    {"S_SysSetting",
     "SetType SetVal"},
    {"T_Log",
     "CreateDate FuncName IsDeleted ModelName OperateDate OperateRemark OperateType UserID "
     "UserName"},
    {"T_Warning",
     "CreateDate CustID FrmCode FrmType WarningContent WarningDate"},
    {"S_DataSyncMob",
     "BillCode bIsDel CreateDate DataType Flag"},
    {"T_RptList",
     "FuncName RptName RptTName"},
    {"T_RptDefine",
     "RptTName"},
    {"R_DAYSALERPT",
     "AvgCustAmount CashAmount CashTotal POSAmount POSAmount3 POSAmount4 POSAmount5 "
     "POSAmount6 POSAmount7 POSAmount8 POSTotal RptDate RptDateStart SaleTotalAmount "
     "ShopName TotalAmount TotalCount TotalCustNum TypeName UserName"},
    {"B_SALEBILL",
     "AddAmount BillAmount BillCode BillDate ClientBillCode CompanyAddr CompanyAge "
     "CompanyBalAmount CompanyMobile CompanyName CompanyOweAmount CompanyPersonNo "
     "CompanyQQ CompanySex CompanyTel CompanyVIPType ContactName ContactTel CreateDate "
     "CurScore DiscountAmount DiscountRate EndDate ERPCode FreeAmount GetAmount IndexNo "
     "ItemRecCount ItemRemark LastUpdateDate LeaveAmount LogisticsName LSAmount LSPrice "
     "MakeUserName MuUnitCount MuUnitName Num8 OweAmount OweFlag PackNum PaymentType "
     "PicPath ProdCode ProdSNO ProdStyleName ProdSup ProdTypeName RecBillGetAmount Remark "
     "SaleAmount SaleContent SaleCount SaleCountBig SaleCountSmall SaleDiscountPrice "
     "SaleDiscountRate SalePrice SaleProperty SaleShowCount SaleShowPrice SaleVal0 "
     "SaleVal1 SaleVal2 SaleVal3 SaleVal4 SaleVal5 SaleVal6 SaleVal7 Score SecCount "
     "SecPrice SecUnitName SendAddr ShowUnitName SKUVal0 SKUVal1 SKUVal2 SKUVal3 SKUVal4 "
     "SKUVal5 SKUVal6 SKUVal7 StartDate SUPName Text8 UnitName UserName VipCard Warehouse"},
    {"R_BARCODE",
     "ERPCode IndexNo InPrice ProdCode ProdName ProdStyleName ProdTypeName PROP_1 PROP_2 "
     "PROP_3 PROP_4 PROP_5 PROP_6 PROP_7 PROP_8 Remark SalePrice SKUVal SUPName Text1 "
     "Text10 Text2 Text3 Text4 Text5 Text6 Text7 Text8 Text9 UnitName WholeSalePrice"},
    {"R_EXPRESSBILL",
     "Copies ProdCount ProdName RecAddr RecCity RecCompName RecName RecTel Remark "
     "SenderAddr SenderCompName SenderName SenderTel SKUVal TagData"},
};

// These three names are looked up in the print database; every other entry of kModuleTables is
// looked up in the shop database.
bool IsPrintTable(const std::string& t) {
  return t == "B_SALEBILL" || t == "R_BARCODE" || t == "R_EXPRESSBILL";
}

// The fixture's members (db_, printDb_, home_, ReadLog) come from VekTestHome.
class ShopDbTest : public VekTestHome {};

// Walks kModuleTables against whichever database IsPrintTable picks for each entry.
TEST_F(ShopDbTest, EveryTableAndColumnTheModuleNamesExists) {
  for (const auto& t : kModuleTables) {
    CDBAdapter& db = IsPrintTable(t.table) ? printDb_->Connection() : *db_;
    // ASSERT stops the test at the first missing table, since its column checks would all fail
    // too.
    ASSERT_TRUE(db.HasTable(t.table)) << t.table;
    std::istringstream cols(t.columns);
    // Extracting with >> splits on whitespace, so "A B" yields A then B, and an empty list yields
    // nothing.
    for (std::string c; cols >> c;) EXPECT_TRUE(db.HasColumn(t.table, c)) << t.table << "." << c;
  }
  // The views compile against their tables.
  EXPECT_NO_THROW(db_->ExecQuery("SELECT * FROM V_PRODLISTEX"));
  // Selecting from each view makes SQLite resolve the view's query against its tables. A view
  // naming a missing table or column throws here even though HasTable found the view.
  EXPECT_NO_THROW(db_->ExecQuery("SELECT * FROM V_FUNCRPRI"));
  // Nothing may have been logged while checking; a failing look-up that logs instead of throwing
  // would show up here.
  EXPECT_EQ("", ReadLog());
}

// Each case is a scalar query, its bound parameters and the exact text expected. Several columns
// are joined with '|' in SQL, so one string comparison checks them together. For example, the
// first user must read as name, admin flag and employee number in that order.
TEST_F(ShopDbTest, SeedHoldsWhatANewShopNeeds) {
  struct {
    const char* sql;
    DbParams params;
    // Compared as text because ExecForScalarStr returns the scalar as a string; counts such as "4"
    // or "17" are compared in that form.
    const char* expected;
  } cases[] = {
      {"SELECT UserName||'|'||IsAdmin||'|'||EmployeeNo FROM T_User WHERE ID=?", {1}, "admin|1|001"},
      {"SELECT CustName FROM T_Customer WHERE CustCode=?", {"1000000000000"}, "默认客户"},
      {"SELECT AccName||'|'||IsDefault FROM T_Account WHERE AccID=?", {1}, "现金|1"},
      {"SELECT CurName FROM T_Currency WHERE IsBase=?", {1}, "人民币"},
      {"SELECT LevelName FROM T_VipLevelSet WHERE ID=?", {1}, "普通客户"},
      {"SELECT group_concat(ProjectName) FROM (SELECT * FROM T_Project ORDER BY ID)", {},
       "销售收入,其他收入,收订金/欠款,退卡支出"},
      {"SELECT count(*) FROM T_BaseData WHERE BaseType=?", {15}, "4"},
      {"SELECT count(*) FROM T_BillExtendSet WHERE BillType=?", {"默认设置"}, "17"},
      {"SELECT count(*) FROM V_FUNCRPRI WHERE FuncCode=?", {"FKHCZSQ"}, "1"},
      {"SELECT count(*) FROM T_User_Privilege WHERE UserID=? AND PrivCode=?", {1, "010117"}, "1"},
      {"SELECT group_concat(RptName) FROM (SELECT * FROM T_RptList ORDER BY SortID)", {},
       "销售单,销售小票,货品条码,快递单"},
  };
  // Streaming c.sql names the failing case in the test output.
  for (auto& c : cases) EXPECT_EQ(c.expected, db_->ExecForScalarStr(c.sql, c.params)) << c.sql;
  // Every menu function of the module is granted to the administrator.
  EXPECT_EQ(0, db_->ExecForScalarInt(
                   "SELECT count(*) FROM T_Function f WHERE FuncType=1 AND NOT EXISTS (SELECT 1 "
                   "FROM T_User_Privilege p WHERE p.UserID=1 AND p.PrivCode=f.PrivCode)"));
}

// Gives T_Sale one row, then asks the print database to fill the print table of every report
// listed in T_RptList from a query over T_Sale.
TEST_F(ShopDbTest, EveryCatalogueReportFillsItsPrintTable) {
  // BillAmount goes through Money, the same conversion the module uses for amounts.
  db_->ExecDML("INSERT INTO T_Sale(BillCode, BillAmount) VALUES (?,?)", {"XSJS20240305001", Money(12.5)});
  for (CDbQuery r = db_->ExecQuery("SELECT RptName FROM T_RptList"); !r.eof(); r.nextRow()) {
    const std::string name = r.getStringField(0);
    // A new query for each report, so each report reads T_Sale from its first row.
    CDbQuery data = db_->ExecQuery("SELECT * FROM T_Sale");
    // FillPrintData must succeed for every listed name; a report name with no matching print table
    // fails here, with the name in the output.
    EXPECT_TRUE(printDb_->FillPrintData(name, data)) << name;
  }
  // The sale report's print table must hold exactly the one sale, numbered 1 in IndexNo.
  EXPECT_EQ("1|XSJS20240305001", printDb_->Connection().ExecForScalarStr(
                                     "SELECT IndexNo||'|'||BillCode FROM B_SALEBILL"));
  EXPECT_EQ("", ReadLog());
}

// Marks the shop database with a T_Log row, closes it and runs CreateShopDatabases on the same
// home. The file is not missing, so it must not be rebuilt, and the marker row must survive.
TEST_F(ShopDbTest, ExistingShopIsLeftAlone) {
  db_->ExecDML("INSERT INTO T_Log(ModelName) VALUES (?)", {"kept"});
  // Closed before creation, so the shop file is not held open while CreateShopDatabases examines
  // it.
  db_->Close();
  std::string msg;
  EXPECT_TRUE(CreateShopDatabases(home_, msg)) << msg;
  // Reopens the same file the fixture used, so the count reads what CreateShopDatabases left
  // behind.
  db_->Open(home_ + "/VekDB.db");
  EXPECT_EQ(1, db_->ExecForScalarInt("SELECT count(*) FROM T_Log WHERE ModelName=?", {"kept"}));
}

// Copies the real VekDB.sql and PrintDB.sql into a separate folder and replaces seed.sql with an
// insert into a table no script creates. Creation into a fresh folder must then fail: the error
// must name seed.sql, and neither the database nor its temporary file may remain.
TEST_F(ShopDbTest, BrokenScriptLeavesNoHalfShop) {
  const std::string dir = home_ + "/badschema";
  fs::create_directories(dir);
  for (const char* f : {"VekDB.sql", "PrintDB.sql"})
    fs::copy_file(ShopSchemaDir() + "/" + f, dir + "/" + f);
  std::ofstream(dir + "/seed.sql") << "INSERT INTO T_Nowhere VALUES (1);";
  // setenv with overwrite 1 makes ShopSchemaDir return dir for the next call.
  setenv("VEK_SCHEMA_DIR", dir.c_str(), 1);
  std::string msg;
  const std::string shop = home_ + "/shop2";
  EXPECT_FALSE(CreateShopDatabases(shop, msg));
  // Unset before the assertions, so a failing expectation cannot leave the bad folder in force for
  // the retry below or for later tests.
  unsetenv("VEK_SCHEMA_DIR");
  EXPECT_NE(std::string::npos, msg.find("seed.sql")) << msg;
  // VekDB.db failed, so PrintDB.db was never attempted; only the shop file is checked here.
  EXPECT_FALSE(fs::exists(shop + "/VekDB.db"));
  EXPECT_FALSE(fs::exists(shop + "/VekDB.db.creating"));
  // With the real scripts the same folder builds both databases. This shows the failure left
  // nothing that makes VekDB.db look present.
  EXPECT_TRUE(CreateShopDatabases(shop, msg)) << msg;  // the real scripts again
  EXPECT_TRUE(fs::exists(shop + "/PrintDB.db"));
}

}  // namespace
