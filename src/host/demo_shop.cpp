/*
 * Fills a freshly created shop database with demo data inside one SQLite transaction: customers,
 * products with opening stock, units, a member level, a salesman, stored-value cards with their
 * issue and charge operations, card products and blank card numbers, sale bills with lines and
 * receipts, opening owed amounts, text-message data, dining tables and kitchen printing.
 * AddDemoShop drives the steps; the helpers in the anonymous namespace depend on rows it has
 * written earlier, so their call order matters. kCustomers and kProducts are read by every step,
 * and the bills point into them by index. The client INI values it sets are written outside the
 * database transaction.
 */
#include "host/demo_shop.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <SQLiteCpp/VariadicBind.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "data/suite_secret.h"
#include "docs/template_install.h"
#include "vekcommon/util.h"

namespace {

// code is written as CustCode and as CompanyCode on bills, tel goes into both Tel and Email, and
// owed is the total AddOpeningOwed makes the customer owe.
struct DemoCustomer {
  const char* code;
  const char* name;
  const char* tel;
  double owed;
};

// id serves as both ProdID and ProdItemID, code becomes ProdCode, inPrice is also written as the
// cost price, salePrice also as the wholesale price, and stock is the opening stock of the
// product, its item and its stock movement.
struct DemoProduct {
  const char* id;
  const char* code;
  const char* name;
  double inPrice;
  double salePrice;
  double stock;
};

// Order matters: entry 0 receives the member level and both stored-value cards, and the bills
// below refer to entries 0, 1 and 2 by index.
const DemoCustomer kCustomers[] = {
    {"20240101090000001", "张三", "13800000001", 120.0},
    {"20240101090000002", "李四", "13800000002", 0.0},
    {"20240101090000003", "王五商行", "13800000003", 560.5},
};

// kProductUnits is parallel to this array, the bills point at entries 0, 1 and 4, and the
// serial-number row names P0005 directly, so reordering entries breaks those links.
const DemoProduct kProducts[] = {
    {"P0001", "6901234567890", "矿泉水 550ml", 1.2, 2.0, 200},
    {"P0002", "6901234567891", "绿茶 500ml", 2.1, 3.5, 120},
    {"P0003", "6901234567892", "礼品卡 100元", 90.0, 100.0, 20},
    // Sold by weight: the scale prints "2" + code + "0" + grams (5 digits) + a check digit.
    {"P0004", "10001", "苹果（称重）", 5.6, 9.8, 80},
    // Sold with a serial number per unit; one unit went to 李四 and may come back for repair.
    {"P0005", "6901234567893", "蓝牙耳机", 120.0, 199.0, 10},
};
// Units of the products above, in order.
const char* const kProductUnits[] = {"U01", "U01", "U02", "U03", "U04"};

// The money taken with a sale bill, as a receipt of one cash line (so the day's settlement has
// cash to count and every bill's received amount has its receipt).
void AddBillReceipt(SQLite::Database& db, const std::string& recCode, const std::string& bill,
                    const DemoCustomer& c, double paid, const std::string& now) {
  // The head and its line share RecCode and BillCode; BillType 1 and UserID 1 are fixed, and both
  // dates take now.
  SQLite::Statement head(db,
                         "insert into T_ReceiptsMain(RecCode,BillCode,BillType,CompanyCode,"
                         "CompanyName,RecAmount,UserID,UserName,RecDate,CreateDate) "
                         "values(?,?,1,?,?,?,1,'admin',?,?)");
  SQLite::bind(head, recCode, bill, c.code, c.name, paid, now, now);
  head.exec();
  SQLite::Statement line(db,
                         "insert into T_Receipts(MainBillID,RecCode,BillCode,BillType,AmountType,"
                         "CompanyCode,CompanyName,RecAmount,AccountID,AccountName,ProjectID,"
                         "ProjectName,RecDate,CreateDate) values(?,?,?,1,1,?,?,?,1,"
                         "'现金',1,'销售收入',?,?)");
  // getLastInsertRowid is read before any other insert on db, so MainBillID is the rowid of the
  // head written just above.
  SQLite::bind(line, db.getLastInsertRowid(), recCode, bill, c.code, c.name, paid, now, now);
  line.exec();
}

// What a customer owed before the shop started with the program: an opening sale bill booked
// by the system (IsSystem 1, as the opening balance is entered in the program), so that every
// customer's owed amount is its bills less their receipts. The customer's owed amount is
// kCustomers' figure: the opening part is what its demo bills leave of it.
void AddOpeningOwed(SQLite::Database& db, const std::string& today, const std::string& now) {
  // seq numbers only the opening bills of this run, so the first customer needing one gets
  // sequence 001.
  int seq = 0;
  for (const DemoCustomer& c : kCustomers) {
    // The owed part of the customer's bills: DiscountAmount×Copies less GetAmount, leaving out
    // BillType -1 (consignment). The first customer's bill is 48 with 48 paid (0), the second's
    // 199 with 199 paid (0), and the third's 350 with 0 paid (350); its consigned bill is
    // excluded.
    SQLite::Statement debts(db,
                            "select ifnull(sum(DiscountAmount*Copies-GetAmount),0) from T_Sale "
                            "where CompanyCode=? and BillType<>-1");
    debts.bind(1, c.code);
    debts.executeStep();
    const double billed = debts.getColumn(0).getDouble();
    // Rounding to 2 places removes float residue. Worked: first customer 120 − 0 = 120, second 0 −
    // 0 = 0, third 560.5 − 350 = 210.5.
    const double opening = CUtil::RoundAs(c.owed - billed, 2);
    // CurAmount receives only the bills' part and InitAmount the opening part.
    SQLite::Statement set(db, "update T_Customer set CurAmount=?,InitAmount=? where CustCode=?");
    SQLite::bind(set, billed, opening, c.code);
    set.exec();
    // Less than half a cent, zero or negative, counts as nothing owed: the second customer gets no
    // opening bill.
    if (opening < 0.005) continue;
    // Removing the dashes turns a YYYY-MM-DD day into eight digits, so the code is QCXSD, those
    // digits and a three-digit sequence.
    std::string day = today;
    day.erase(std::remove(day.begin(), day.end(), '-'), day.end());
    char code[32];
    // 5 letters + 8 digits + 3 digits + terminator = 17 bytes, well within 32.
    std::snprintf(code, sizeof code, "QCXSD%s%03d", day.c_str(), ++seq);
    SQLite::Statement bill(db,
                           "insert into T_Sale(BillCode,BillDate,BillType,BizStatus,CompanyCode,"
                           "CompanyName,BillAmount,DiscountAmount,DiscountRate,GetAmount,"
                           "OweAmount,Copies,UserID,UserName,FileKey,CreateDate,LastUpdateDate,"
                           "IsSystem,Remark) values(?,?,1,'',?,?,?,?,100,0,?,1,1,'admin',?,?,?,1,"
                           "'期初欠款')");
    // BillAmount, DiscountAmount and OweAmount all take the opening amount with GetAmount 0 and
    // Copies 1, so the sum query above would now give billed + opening, which is kCustomers' owed.
    SQLite::bind(bill, std::string(code), today, c.code, c.name, opening, opening, opening,
                 CUtil::GetMiliSecondTime(), now, now);
    bill.exec();
  }
}

// Text messages: a cloud account with the demo suite server (vek-suite-server 18080 --demo) as
// its message service, a signature, an approved template with a blank, and ten gold members to
// send it to (a marketing send needs ten numbers).
void AddCareDemo(SQLite::Database& db, const std::string& now) {
  // One cloud user marked current, the message signature, and two templates with IsAudit 1.
  db.exec("insert into T_CloudUser(UserName,CompanyName,Contactor,IsCurrent) values('demo',"
          "'演示小店','店长',1)");
  db.exec("insert into S_SysSetting(SetType,SetVal) values('SMSSign','演示小店')");
  db.exec("insert into T_SMS_Template(Title,Content,OrderNo,IsAudit) values('会员日',"
          "'本店【空白1】会员日，会员全场九折，欢迎光临！','DEMO1',1),('【通知】到货',"
          "'您订的货已到，请【空白1】前来取货。','DEMO2',1)");
  // The VipTypeID subquery finds the gold level only because AddDemoShop inserted it earlier; if
  // the row were missing the ID would be NULL.
  SQLite::Statement member(db,
                           "insert into T_Customer(CustCode,CustName,Tel,Email,SearchCode,"
                           "CustType,VipTypeName,VipTypeID,CreateDate,UpdateDate) values(?,?,?,?,"
                           "?,1,'金卡会员',(select ID from T_VipLevelSet where "
                           "LevelName='金卡会员'),?,?)");
  // Names run from 会员01 to 会员10 (zero-padded below 10), phones run from 13900000001 to
  // 13900000010, and each phone is also stored as Email.
  for (int i = 1; i <= 10; ++i) {
    const std::string name = "会员" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    const std::string tel = std::to_string(13900000000LL + i);
    // The statement has already run, so it must be reset before it is rebound and executed again.
    member.reset();
    SQLite::bind(member, "2024010109000010" + std::to_string(i), name, tel, tel,
                 CUtil::GetFirstLetter(name), now, now);
    member.exec();
  }
  // The URL is written only when none is configured, so an existing server setting is kept.
  if (CUtil::GetVekClientINIVal("SYSCONFIG", "SMSSERVERURL", "").empty())
    CUtil::SetVekClientINIVal("SYSCONFIG", "SMSSERVERURL", "http://127.0.0.1:18080");
}

}  // namespace

// The order of steps is required: customers come before the level update and the bills, the gold
// level before AddCareDemo, and the bills before the receipts and AddOpeningOwed, which sums them.
bool AddDemoShop(SQLite::Database& db, std::string& msg) {
  try {
    // Unless commit is reached, the Transaction destructor rolls back, covering both the exception
    // path and the template failure.
    SQLite::Transaction tx(db);
    const std::string now = CUtil::GetCurDateTimeString(1);
    // today is the first 10 characters of now and is used as each bill date and card start date.
    const std::string today = now.substr(0, 10);

    SQLite::Statement cust(db,
                           "insert into T_Customer(CustCode,CustName,Tel,Email,SearchCode,CustType,"
                           "CurAmount,CreateDate,UpdateDate,VipTypeID,VipTypeName) values(?,?,?,?,?,1,"
                           "?,?,?,1,'普通客户')");  // every customer has a category
    for (const DemoCustomer& c : kCustomers) {
      cust.reset();
      cust.bind(1, c.code);
      cust.bind(2, c.name);
      cust.bind(3, c.tel);
      cust.bind(4, c.tel);
      cust.bind(5, CUtil::GetFirstLetter(c.name));
      cust.bind(6, 0.0);  // the bills below decide it
      cust.bind(7, now);
      cust.bind(8, now);
      cust.exec();
    }

    // Each product is written three times: the product, a single item with the same ID, and a
    // stock movement from 0 to its opening stock.
    SQLite::Statement prod(db,
                           "insert into T_Prod(ProdID,ProdCode,ProdName,SearchCode,InPrice,CostPrice,"
                           "SalePrice,WholeSalePrice,CurStock,Status,CreateDate,UpdateDate) "
                           "values(?,?,?,?,?,?,?,?,?,1,?,?)");
    SQLite::Statement item(db,
                           "insert into T_ProdItem(ProdID,ProdItemID,ProdItemCode,ProdItemName,SearchCode,"
                           "InPrice,CostPrice,SalePrice,WholeSalePrice,CurStock,Status,CreateDate,UpdateDate) "
                           "values(?,?,?,?,?,?,?,?,?,?,1,?,?)");
    // OldStock is fixed at 0 and NewStock equals Count, so the movement brings stock from nothing
    // to the opening amount; Status is 0 and UserID is 1.
    SQLite::Statement stock(db,
                            "insert into T_ProdStock(ProdID,ProdItemID,BillCode,ChangeType,Count,OldStock,"
                            "NewStock,Price,PcPrice,FileKey,ChangeDate,CreateDate,Status,UserID,Remark) "
                            "values(?,?,?,?,?,0,?,?,?,?,?,?,0,1,?)");
    for (const DemoProduct& p : kProducts) {
      const std::string search = CUtil::GetFirstLetter(p.name);
      prod.reset();
      prod.bind(1, p.id);
      prod.bind(2, p.code);
      prod.bind(3, p.name);
      prod.bind(4, search);
      prod.bind(5, p.inPrice);
      prod.bind(6, p.inPrice);
      prod.bind(7, p.salePrice);
      prod.bind(8, p.salePrice);
      prod.bind(9, p.stock);
      prod.bind(10, now);
      prod.bind(11, now);
      prod.exec();
      item.reset();
      item.bind(1, p.id);
      item.bind(2, p.id);
      item.bind(3, p.code);
      item.bind(4, p.name);
      item.bind(5, search);
      item.bind(6, p.inPrice);
      item.bind(7, p.inPrice);
      item.bind(8, p.salePrice);
      item.bind(9, p.salePrice);
      item.bind(10, p.stock);
      item.bind(11, now);
      item.bind(12, now);
      item.exec();
      stock.reset();
      stock.bind(1, p.id);
      stock.bind(2, p.id);
      stock.bind(3, "QCKC");
      stock.bind(4, "期初库存");
      stock.bind(5, p.stock);
      stock.bind(6, p.stock);
      stock.bind(7, p.inPrice);
      stock.bind(8, p.inPrice);
      // FileKey takes a millisecond-time string, so each movement gets its own key.
      stock.bind(9, CUtil::GetMiliSecondTime());
      stock.bind(10, now);
      stock.bind(11, now);
      stock.bind(12, "演示数据");
      stock.exec();
    }

    // Units, the member level of 张三 (10% off), a salesman, a second account.
    db.exec("insert into T_Unit(UnitID,UnitName,SearchCode,SortID) values('U01','瓶','P',1),"
            "('U02','张','Z',2),('U03','公斤','GJ',3),('U04','个','G',4)");
    // kProductUnits[i] is paired with kProducts[i]; a product without a unit entry would be read
    // past the end of the array.
    SQLite::Statement unit(db, "update T_Prod set UnitID=? where ProdID=?");
    for (size_t i = 0; i < std::size(kProducts); ++i) {
      unit.reset();
      unit.bind(1, kProductUnits[i]);
      unit.bind(2, kProducts[i].id);
      unit.exec();
    }
    // The level's Discount is 90, matching the 10% off for the first customer.
    db.exec("insert into T_VipLevelSet(LevelName,SearchCode,Discount,Status,LevelType) "
            "values('金卡会员','JKHY',90,0,1)");
    SQLite::Statement level(db, "update T_Customer set VipTypeName='金卡会员',VipTypeID=(select "
                                "ID from T_VipLevelSet where LevelName='金卡会员') where CustCode=?");
    level.bind(1, kCustomers[0].code);
    level.exec();
    db.exec("insert into T_User(UserName,Password,IsAdmin,IsUser,IsFirstUse,EmployeeNo,Position) "
            "values('小李','',0,1,1,'002','销售员')");
    db.exec("insert into T_Account(AccID,AccName,CurID,IsDefault,IsPOS,Status,Remark) values(2,"
            "'银行卡','d6e0b5daab6546948ef7019caa4109ee',0,0,0,'')");

    // CardType 1024 marks a stored-value card: 0.95 discount, 200 both left and added, Status 0.
    // The till card below uses Status 1.
    SQLite::Statement card(db,
                           "insert into T_VipCard(CardID,CardNo,CardName,CardType,CustCode,CustName,"
                           "DiscountRate,LeaveAmount,AddAmount,StartDate,EndDate,Status,CreateDate,"
                           "UpdateDate,UserID,UserName) values(?,?,?,1024,?,?,0.95,200,200,?,?,0,?,?,1,'admin')");
    card.bind(1, CUtil::GetMiliSecondTime());
    card.bind(2, "8800001");
    card.bind(3, "储值卡");
    card.bind(4, kCustomers[0].code);
    card.bind(5, kCustomers[0].name);
    card.bind(6, today);
    card.bind(7, "2099-12-31");
    card.bind(8, now);
    card.bind(9, now);
    card.exec();
    // Its 200.00 came with the issue.
    SQLite::Statement issued(db,
                             "insert into T_VipCardOptList(OptID,CustCode,CustName,CardID,CardNo,"
                             "CardType,OptType,OptDate,AddAmount,StartDate,EndDate,BillAmount,"
                             "GetAmount,IsTongji,IsDelete,UserID,UserName,Remark,CreateDate) "
                             "select ?,CustCode,CustName,CardID,CardNo,1024,0,?,200,?,EndDate,200,"
                             "200,1,0,'1','admin','演示开卡',? from T_VipCard where CardNo=?");
    // The SELECT copies the card's fields by CardNo, so it must follow the card insert. OptType 0
    // records the issue with 200 billed and received.
    SQLite::bind(issued, CUtil::GetMiliSecondTime(), now, today, now, "8800001");
    issued.exec();
    // Stores the card number on the customer row so the customer points at the card.
    SQLite::Statement link(db, "update T_Customer set VipCard=? where CustCode=?");
    link.bind(1, "8800001");
    link.bind(2, kCustomers[0].code);
    link.exec();

    // The till's member: 张三 pays with the stored-value card 8800088 (password "8888", 500.00
    // charged on it, 5% off).
    {
      // cardId is kept so that the charge operation below records the same CardID as the card.
      const std::string cardId = CUtil::GetMiliSecondTime();
      SQLite::Statement till(db,
                             "insert into T_VipCard(CardID,CardNo,CardName,CardType,CustCode,CustName,"
                             "DiscountRate,PassWord,LeaveAmount,AddAmount,StartDate,EndDate,Status,"
                             "CreateDate,UpdateDate,UserID,UserName) values(?,'8800088','储值卡',1024,"
                             "?,?,0.95,?,500,500,?,'2099-12-31',1,?,?,1,'admin')");
      till.bind(1, cardId);
      till.bind(2, kCustomers[0].code);
      till.bind(3, kCustomers[0].name);
      // The password is stored through EncryptSecret and not as typed.
      till.bind(4, EncryptSecret("8888"));
      till.bind(5, today);
      till.bind(6, now);
      till.bind(7, now);
      till.exec();
      // OptType 2 records the 500 charge; the issue above uses 0.
      SQLite::Statement charged(db,
                                "insert into T_VipCardOptList(OptID,CustCode,CustName,CardID,CardNo,"
                                "CardType,OptType,OptDate,AddAmount,StartDate,EndDate,BillAmount,"
                                "GetAmount,IsTongji,IsDelete,UserID,UserName,Remark,CreateDate) "
                                "values(?,?,?,?,'8800088',1024,2,?,500,?,'2099-12-31',500,500,1,0,"
                                "'1','admin','演示充值',?)");
      charged.bind(1, CUtil::GetMiliSecondTime());
      charged.bind(2, kCustomers[0].code);
      charged.bind(3, kCustomers[0].name);
      charged.bind(4, cardId);
      charged.bind(5, now);
      charged.bind(6, today);
      charged.bind(7, now);
      charged.exec();
    }

    // Member cards for the front desk: the card products a card is sold as, the card numbers
    // imported for them (blank cards to issue), the recharge bonus table and an account for
    // card payments.
    const struct {
      const char* id;
      const char* name;
      // kind becomes the product's TypeFlag, in the same values as CardType (1024 stored value).
      int kind;
      double price;
    } cardProducts[] = {{"PC001", "储值卡", 1024, 0},
                        {"PC002", "十次卡", 256, 280},
                        {"PC003", "月卡", 512, 199},
                        {"PC004", "套餐卡", 8192, 0}};
    SQLite::Statement cardProd(db,
                               "insert into T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeFlag,"
                               "SalePrice,Status,CreateDate,UpdateDate) values(?,?,?,?,?,?,1,?,?)");
    for (const auto& c : cardProducts) {
      cardProd.reset();
      cardProd.bind(1, c.id);
      cardProd.bind(2, c.id);
      cardProd.bind(3, c.name);
      cardProd.bind(4, CUtil::GetFirstLetter(c.name));
      cardProd.bind(5, c.kind);
      cardProd.bind(6, c.price);
      cardProd.bind(7, now);
      cardProd.bind(8, now);
      cardProd.exec();
    }
    SQLite::Statement imported(db,
                               "insert into T_ProdIMEI(FileKey,ProdID,BillType,BillDate,IMEINO,"
                               "IMEICount,CreateDate) values(?,'PC001','导入',?,?,1,?)");
    // Imports 19 numbers, 8800002 to 8800020, as PC001 rows; 8800001 and 8800088 are already
    // issued and lie outside this range.
    for (int n = 8800002; n <= 8800020; ++n) {
      imported.reset();
      imported.bind(1, CUtil::GetMiliSecondTime());
      imported.bind(2, today);
      imported.bind(3, std::to_string(n));
      imported.bind(4, now);
      imported.exec();
    }
    // The bonus table is JSON: charging 100 gives 10 extra, 500 gives 80, and 1000 gives 200.
    db.exec(
        "insert into S_SysSetting(SetType,SetVal) values('chongzhizengsongInfo',"
        "'[{\"chongzhi\":\"100\",\"zengsong\":\"10\"},{\"chongzhi\":\"500\",\"zengsong\":"
        "\"80\"},{\"chongzhi\":\"1000\",\"zengsong\":\"200\"}]')");
    db.exec("insert into T_Account(AccName,IsDefault,IsPOS,Status,Remark) values('POS刷卡',0,1,0,"
            "'刷卡收款')");

    // Two sale bills: one paid, one with money still owed.
    struct Bill {
      // code prefix chooses the bill kind, count times the product's sale price gives the amount,
      // and paid becomes GetAmount and drives the receipt.
      const char* code;
      const DemoCustomer* customer;
      const DemoProduct* product;
      double count;
      double paid;
    } bills[] = {
        {"XSD" "20240102001", &kCustomers[0], &kProducts[0], 24, 48.0},
        {"XSD" "20240102002", &kCustomers[2], &kProducts[1], 100, 0.0},
        // Consigned to 王五商行: the goods went out, nothing is owed until they are settled.
        {"XSJS" "20240102001", &kCustomers[2], &kProducts[1], 30, 0.0},
        {"XSD" "20240102003", &kCustomers[1], &kProducts[4], 1, 199.0},
    };
    SQLite::Statement sale(db,
                           "insert into T_Sale(BillCode,BillDate,BillType,BizStatus,CompanyCode,CompanyName,"
                           "BillAmount,DiscountAmount,DiscountRate,GetAmount,OweAmount,Copies,UserID,UserName,"
                           "FileKey,CreateDate,LastUpdateDate,IsSystem) "
                           "values(?,?,?,'',?,?,?,?,100,?,?,1,1,'admin',?,?,?,0)");
    SQLite::Statement line(db,
                           "insert into T_SaleList(SaleID,SaleBillCode,SaleCode,SaleItemID,ProdItemID,ProdName,"
                           "CompanyCode,CompanyName,SaleCount,SaleShowCount,SalePrice,SaleShowPrice,"
                           "SaleDiscountPrice,SaleDiscountRate,SaleAmount,SaleCost,Coefficient,SaleDate,"
                           "CreateDate,LastUpdateDate,RowID,IsSystem) "
                           "values(?,?,?,?,?,?,?,?,?,?,?,?,?,100,?,?,1,?,?,?,1,0)");
    for (const Bill& b : bills) {
      // Worked: 24 × 2.0 = 48 fully paid; 100 × 3.5 = 350 owed in full; 30 × 3.5 = 105 consigned;
      // 1 × 199 = 199 paid.
      const double amount = b.count * b.product->salePrice;
      sale.reset();
      // An XSJS prefix marks consignment: BillType -1 and OweAmount 0, so AddOpeningOwed leaves it
      // out.
      const bool consigned = std::string(b.code).rfind("XSJS", 0) == 0;
      sale.bind(1, b.code);
      sale.bind(2, today);
      sale.bind(3, consigned ? -1 : 1);
      sale.bind(4, b.customer->code);
      sale.bind(5, b.customer->name);
      sale.bind(6, amount);
      sale.bind(7, amount);
      sale.bind(8, b.paid);
      sale.bind(9, consigned ? 0.0 : amount - b.paid);
      sale.bind(10, CUtil::GetMiliSecondTime());
      sale.bind(11, now);
      sale.bind(12, now);
      sale.exec();
      // The rowid is read right after the sale insert, so the line's SaleID points at this bill.
      const int64_t saleId = db.getLastInsertRowid();
      line.reset();
      line.bind(1, saleId);
      line.bind(2, b.code);
      line.bind(3, b.product->id);
      line.bind(4, b.product->id);
      line.bind(5, b.product->id);
      line.bind(6, b.product->name);
      line.bind(7, b.customer->code);
      line.bind(8, b.customer->name);
      line.bind(9, b.count);
      line.bind(10, b.count);
      line.bind(11, b.product->salePrice);
      line.bind(12, b.product->salePrice);
      line.bind(13, b.product->salePrice);
      line.bind(14, amount);
      // SaleCost is count × inPrice, e.g. 24 × 1.2 = 28.8 for the first bill.
      line.bind(15, b.count * b.product->inPrice);
      line.bind(16, today);
      line.bind(17, now);
      line.bind(18, now);
      line.exec();
    }
    // The serial number of the earphones sold to 李四, a service type and a beautician for the
    // treatments.
    SQLite::Statement imei(db,
                           "insert into T_ProdIMEI(FileKey,ProdID,ProdItemID,BillType,BillCode,"
                           "BillDate,CustID,IMEINO,IMEICount,CreateDate) values(?,'P0005','P0005',"
                           "'销售单','XSD20240102003',?,?,'SN20240001',1,?)");
    imei.bind(1, CUtil::GetMiliSecondTime());
    imei.bind(2, today);
    imei.bind(3, kCustomers[1].code);
    imei.bind(4, now);
    imei.exec();
    db.exec("insert into T_ProdType(ProdTypeID,ProdTypeName,SearchCode,TypeType,Status,SortID) "
            "values('SVT01','美容护理','MRHL',1,1,1)");
    db.exec("insert into T_User(UserName,Password,IsAdmin,IsUser,IsFirstUse,EmployeeNo,Position) "
            "values('小美','',0,1,1,'003','美容师')");
    // Only bills with money paid get a receipt: two of them here, SKD-DEMO-1 and SKD-DEMO-2.
    int receipts = 0;
    for (const Bill& b : bills)
      if (b.paid > 0)
        AddBillReceipt(db, "SKD-DEMO-" + std::to_string(++receipts), b.code, *b.customer, b.paid,
                       now);
    // This runs after the bills and receipts because it sums T_Sale; AddCareDemo needs the gold
    // level inserted above.
    AddOpeningOwed(db, today, now);
    AddCareDemo(db, now);

    // The touch-screen till: the drinks are a category the kitchen (bar) prints, and a
    // dining room of tables. With no kitchen printer in a demo, kitchen tickets are PDF
    // files under KitchenPdf/.
    db.exec("insert into T_ProdType(ProdTypeID,ProdTypeName,SearchCode,TypeType,Status,SortID) "
            "values('PT01','饮品','YP',0,1,1)");
    db.exec("update T_Prod set TypeID='PT01' where ProdID in ('P0001','P0002')");
    db.exec("insert into T_ProdTypeRemotePrintSet(ProdTypeName,PrintTmplName) "
            "values('饮品','厨房小票80')");
    SQLite::Statement table(db, "insert into T_SaleTable(TableNo,TableType,Seats) values(?,?,?)");
    for (const char* no : {"A1", "A2", "A3", "A4", "A5", "A6", "B1", "B2", "B3", "B4"}) {
      table.reset();
      // A tables are in 大厅 with 4 seats and B tables on 二楼 with 8; the seat count is bound as
      // text.
      SQLite::bind(table, no, no[0] == 'A' ? "大厅" : "二楼", no[0] == 'A' ? "4" : "8");
      table.exec();
    }
    CUtil::SetVekClientINIVal("SYSCONFIG", "USEKITCHENPRINTER", "1");
    CUtil::SetVekClientINIVal("SYSCONFIG", "KITCHENPDFDIR", CUtil::GetCurrentPath() + "/KitchenPdf");

    // The shop's print templates, so that every print works from the start.
    std::string why;
    // A failed install returns before commit, so every row written above is discarded.
    if (!CVekPrint::InstallDefaultTemplates(CUtil::GetCurrentPath(), why)) {
      msg = "AddDemoShop:Error +" + why;
      return false;  // the transaction rolls back
    }
    tx.commit();
    return true;
  } catch (const std::exception& e) {
    msg = std::string("AddDemoShop:Error +") + e.what();
    return false;
  }
}
