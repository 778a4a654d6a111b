// The sale bill save on its less common goods paths: package products, returnable
// packaging lent with a sale, the shopping-mall till line and the customer's currency.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/bill_extend.h"
#include "sales/sale_bill.h"
#include "sales/sale_bill_fixture.h"
#include "vekcommon/util.h"

using namespace CCustomerBLL;
namespace fs = std::filesystem;

namespace {

using sale_test::kCust;
using sale_test::Line;
constexpr const char* kCode = "XSD-G-001";
constexpr const char* kUserId = "3";

// A bill extension document with one text field.
Json::Value ExtendDoc(const std::string& fieldKey, const std::string& value) {
  Json::Value e(Json::objectValue);
  e["FieldKey"] = fieldKey;
  e["DataType"] = "文本";
  e["Value"] = value;
  Json::Value doc(Json::objectValue);
  doc["Text"].append(e);
  return doc;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Names of the files under a folder of the home, sorted ("" when the folder is absent).
std::string FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().string());
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& n : names) out += n + "\n";
  return out;
}

}  // namespace

// The shop: a package PKG of 2 x A and 0.5 x B/B-1; a drink DRINK that comes in a
// returnable crate (2 x BOX) with a cap that is no packaging (1 x CAP). A is received in
// two batches at different prices, so a draw or its reversal that takes the wrong batch
// shows in the costs.
class SaleBillGoodsTest : public SaleBillFixture {
 protected:
  void SetUp() override {
    VekTestHome::SetUp();
    SetUpShop(kUserId);
    db_->ExecDML(
        "insert into T_ProdType(ProdTypeID,ProdTypeName) values('T-PKG','套餐'),"
        "('T-RET','退包装'),('T-STD','饮料')");
    AddProduct("PKG", "", 0, "T-PKG");
    AddProduct("A", "", 4, "T-STD");
    AddProduct("B", "B-1", 6, "T-STD");
    AddProduct("B", "B-2", 6, "T-STD");
    AddProduct("DRINK", "", 3, "T-STD");
    AddProduct("BOX", "", 10, "T-RET");
    AddProduct("CAP", "", 1, "T-STD");
    Bom("PKG", "", "A", "", 2);
    Bom("PKG", "", "B", "B-1", 0.5);
    Bom("DRINK", "", "BOX", "", 2);
    Bom("DRINK", "", "CAP", "", 1);
    Receive("A", "", 10, 4, "2024-01-01");
    Receive("A", "", 40, 5, "2024-02-01");
    Receive("B", "B-1", 20, 6, "2024-01-01");
    Receive("B", "B-2", 20, 6, "2024-01-01");
    Receive("DRINK", "", 30, 3, "2024-01-01");
    Receive("BOX", "", 50, 10, "2024-01-01");
    Receive("CAP", "", 50, 1, "2024-01-01");
  }

  void Bom(const std::string& main, const std::string& mainItem, const std::string& rel,
           const std::string& relItem, double num) {
    db_->ExecDML(
        "insert into T_ProdBOM(MainProdID,MainProdItemID,RelProdID,RelProdItemID,NumCount) "
        "values(?,?,?,?,?)",
        {main, mainItem, rel, relItem, num});
  }

  SaleBillSaveInput Input(const std::vector<SaleBillLine>& lines, int copies = 1,
                          int64_t saleId = 0, const std::string& code = kCode) {
    SaleBillSaveInput in;
    in.saleId = saleId;
    in.header.billCode = code;
    in.header.billDate = "2024-03-05";
    in.header.companyName = kCust;
    in.header.copies = copies;
    in.lines = lines;
    double amount = 0;
    for (const SaleBillLine& l : lines) amount += l.saleAmount;
    in.header.billAmount = in.header.discountAmount = amount;
    return in;
  }

  // Saves inside the caller's transaction (none: the save runs on its own).
  int64_t SaveIn(const SaleBillSaveInput& in) {
    int64_t id = 0;
    std::string code, msg;
    EXPECT_TRUE(SaveSaleBill(in, id, code, msg)) << msg;
    return id;
  }

  int64_t Save(const SaleBillSaveInput& in) {
    DbTransaction tx(*db_);
    const int64_t id = SaveIn(in);
    tx.Commit();
    return id;
  }

  // Stock, the ledger and the batch draws, without keys and times (a customer by name).
  std::string Goods() {
    return Rows("select ProdID,CurStock,CostPrice from T_Prod order by ProdID") +
           Rows("select ProdItemID,CurStock,CostPrice from T_ProdItem order by ProdItemID") +
           Rows(
               "select ProdID,ProdItemID,ChangeType,BillCode,Count,OldStock,NewStock,SendCount,"
               "Status,Price,PcPrice,Remark,(select CustName from T_Customer c where "
               "c.CustCode=s.CustCode),UserID from T_ProdStock s order by ProdID,ProdItemID,"
               "ChangeType,BillCode,Count,ID") +
           Rows(
               "select ProdID,ProdItemID,SendCount,Price,CostPrice from T_ProdStockPc order by "
               "ProdID,ProdItemID,SendCount,Price");
  }

  double Moved(const std::string& prod, const std::string& item, const char* changeType,
               const std::string& code = kCode) {
    return db_->ExecForScalarDouble(
        "select ifnull(sum(Count),0) from T_ProdStock where ProdID=? AND ProdItemID=? AND "
        "ChangeType=? AND BillCode=?",
        {prod, item, std::string(changeType), code});
  }

  double Stock(const std::string& prod) {
    return db_->ExecForScalarDouble("select CurStock from T_Prod where ProdID=?", {prod});
  }
};

// A package leaves stock as its components: (quantity x copies - deduction) x NumCount of
// each; the package itself keeps no ledger row. The delete puts every component and batch
// back.
TEST_F(SaleBillGoodsTest, PackageMovesItsComponentsAndDeleteGivesThemBack) {
  struct {
    const char* label;
    double count;
    int copies;
    double deduct;
    double a, b1;  // expected movements of A and B/B-1
  } cases[] = {
      {"3 packages", 3, 1, 0, -6, -1.5},
      {"4 x 3 copies - 2", 4, 3, 2, -20, -5},  // A drawn from both batches
      {"fully deducted", 2, 2, 4, 0, 0},
  };
  for (const auto& c : cases) {
    db_->BeginTransaction();
    const std::string before = Goods();
    const int64_t id = SaveIn(Input({Line("PKG", "", c.count, 50, c.deduct)}, c.copies));
    ASSERT_GT(id, 0) << c.label;
    EXPECT_DOUBLE_EQ(c.a, Moved("A", "", "销售出货")) << c.label;
    EXPECT_DOUBLE_EQ(c.b1, Moved("B", "B-1", "销售出货")) << c.label;
    EXPECT_EQ(0, db_->ExecForScalarInt("select count(1) from T_ProdStock where ProdID='PKG'"))
        << c.label;
    EXPECT_DOUBLE_EQ(50 + c.a, Stock("A")) << c.label;
    EXPECT_DOUBLE_EQ(20 + c.b1, db_->ExecForScalarDouble(
                                    "select CurStock from T_ProdItem where ProdItemID='B-1'"))
        << c.label;
    EXPECT_DOUBLE_EQ(0, Stock("PKG")) << c.label;
    EXPECT_EQ(0, StockDrift()) << c.label;

    std::string msg;
    ASSERT_TRUE(DeleteSaleBill(id, true, msg)) << c.label << msg;
    EXPECT_EQ(before, Goods()) << c.label;
    EXPECT_EQ(0, StockDrift()) << c.label;
    db_->RollbackTransaction();
  }
}

// Re-saving A as B leaves the goods exactly as saving B once: components, loans, batch
// draws and costs.
TEST_F(SaleBillGoodsTest, ResaveOfGoodsEqualsSavingTheNewContentsOnce) {
  SetClientIni("SYSCONFIG", "RETURNPACKAGE", "1");
  struct Case {
    const char* name;
    std::vector<SaleBillLine> a, b;
    int copiesA, copiesB;
  } cases[] = {
      {"package quantity", {Line("PKG", "", 3, 50)}, {Line("PKG", "", 11, 50)}, 1, 1},
      {"package copies and deduction", {Line("PKG", "", 2, 50)}, {Line("PKG", "", 2, 50, 1)},
       1, 3},
      {"package to plain", {Line("PKG", "", 4, 50)}, {Line("A", "", 4, 9)}, 1, 1},
      {"returnable quantity", {Line("DRINK", "", 5, 8)}, {Line("DRINK", "", 2, 8)}, 1, 2},
      {"returnable removed", {Line("DRINK", "", 5, 8), Line("PKG", "", 1, 50)},
       {Line("PKG", "", 1, 50)}, 1, 1},
  };
  for (const Case& c : cases) {
    std::string once, twice;
    for (int pass = 0; pass < 2; ++pass) {
      db_->BeginTransaction();
      int64_t id = 0;
      std::string code, msg;
      if (pass == 1) {
        ASSERT_TRUE(SaveSaleBill(Input(c.a, c.copiesA), id, code, msg)) << c.name << msg;
        ASSERT_TRUE(SaveSaleBill(Input(c.b, c.copiesB, id), id, code, msg)) << c.name << msg;
      } else {
        ASSERT_TRUE(SaveSaleBill(Input(c.b, c.copiesB), id, code, msg)) << c.name << msg;
      }
      EXPECT_EQ(0, StockDrift()) << c.name;
      (pass == 0 ? once : twice) = Goods();
      db_->RollbackTransaction();
    }
    EXPECT_EQ(once, twice) << c.name;
  }
}

// With RETURNPACKAGE on, the returnable components of a sold product are lent to the
// customer: a loan row per component, NumCount x the line quantity, naming the customer
// and the operator. Components of other types are not lent, and the product itself is
// sold as usual.
TEST_F(SaleBillGoodsTest, ReturnablePackagingIsLentToTheCustomer) {
  SetClientIni("SYSCONFIG", "RETURNPACKAGE", "1");
  const std::string before = Goods();
  const int64_t id = Save(Input({Line("DRINK", "", 3, 8)}, 2));
  ASSERT_GT(id, 0);
  EXPECT_DOUBLE_EQ(-6, Moved("DRINK", "", "销售出货"));
  EXPECT_EQ(
      Rows("select ?,?,-12,?,?", {std::string("借货出库"), std::string("销售自动生产借出记录"),
                                  CustCode(), std::string(kUserId)}),
      Rows("select ChangeType,Remark,Count,CustCode,UserID from T_ProdStock where "
           "ProdID='BOX' AND BillCode=?",
           {std::string(kCode)}));
  EXPECT_DOUBLE_EQ(38, Stock("BOX"));
  EXPECT_EQ(0, db_->ExecForScalarInt("select count(1) from T_ProdStock where ProdID='CAP' AND "
                                     "BillCode=?",
                                     {std::string(kCode)}));
  EXPECT_EQ(0, StockDrift());

  std::string msg;
  {
    DbTransaction tx(*db_);
    ASSERT_TRUE(DeleteSaleBill(id, true, msg)) << msg;
    tx.Commit();
  }
  EXPECT_EQ(before, Goods());
  EXPECT_DOUBLE_EQ(50, Stock("BOX"));
  EXPECT_EQ(0, StockDrift());
}

TEST_F(SaleBillGoodsTest, NoLoanUnlessReturnablePackagingIsOn) {
  struct {
    const char* setting;  // nullptr: the key is absent
    int loanRows;
  } cases[] = {{"1", 1}, {"0", 0}, {nullptr, 0}, {"", 0}};
  for (const auto& c : cases) {
    const std::string label = c.setting ? c.setting : "(absent)";
    if (c.setting) SetClientIni("SYSCONFIG", "RETURNPACKAGE", c.setting);
    db_->BeginTransaction();
    SaveIn(Input({Line("DRINK", "", 1, 8)}));
    EXPECT_EQ(c.loanRows,
              db_->ExecForScalarInt("select count(1) from T_ProdStock where ChangeType='借货出库'"))
        << label;
    EXPECT_DOUBLE_EQ(c.loanRows ? 48 : 50, Stock("BOX")) << label;
    EXPECT_EQ(0, StockDrift()) << label;
    db_->RollbackTransaction();
  }
}

// The mall till gets one line per committed bill that books money, and only once the
// bill has committed.
TEST_F(SaleBillGoodsTest, MallTillLineOnlyForACommittedBillWithMoney) {
  struct {
    const char* name;
    const char* mallPos;
    int billType;
    bool commit;
    const char* file;  // the day's till file afterwards; nullptr: none
  } cases[] = {
      {"committed", "1", 0, true, "XSD-M-0\t123.40\t2024-03-05\r\n"},
      {"rolled back", "1", 0, false, nullptr},
      {"books no money", "1", -1, true, nullptr},
      {"switched off", "0", 0, true, nullptr},
  };
  const std::string dir = home_ + "/MallPos";
  const std::string file = dir + "/20240305.txt";
  int n = 0;
  for (const auto& c : cases) {
    SetClientIni("SYSCONFIG", "MALLPOS", c.mallPos);
    fs::remove_all(dir);
    SaleBillSaveInput in = Input({Line("A", "", 2, 65)}, 1, 0, "XSD-M-" + std::to_string(n++));
    in.header.discountAmount = 123.4;  // the line carries the discounted amount, not 130
    in.header.billType = c.billType;
    {
      DbTransaction tx(*db_);
      ASSERT_GT(SaveIn(in), 0) << c.name;
      EXPECT_FALSE(fs::exists(file)) << c.name << ": written before the commit";
      if (c.commit) tx.Commit();
    }
    if (c.file)
      EXPECT_EQ(c.file, ReadFile(file)) << c.name;
    else
      EXPECT_FALSE(fs::exists(file)) << c.name;
  }
}

// "CurName" of the extension document sets the customer's currency; the base currency
// needs no T_Currency row.
TEST_F(SaleBillGoodsTest, CurrencyOfTheExtensionDocumentGoesToTheCustomer) {
  db_->ExecDML("insert into T_Currency(CurID,CurName,ExRate) values('CUR-USD','美元',7.1)");
  db_->ExecDML(
      "insert into T_Customer(CustType,CustCode,CustName,CurID) values(1,'C-ZS',?,'CUR-OLD')",
      {std::string(kCust)});
  struct {
    const char* name;
    bool baseRow;  // the shop has its T_Currency row of the base currency
    const char* curId;
  } cases[] = {
      {"美元", true, "CUR-USD"},
      {"人民币", true, CVekDataCommon::kBaseCurID},
      {"人民币", false, CVekDataCommon::kBaseCurID},
  };
  for (const auto& c : cases) {
    const std::string label = std::string(c.name) + (c.baseRow ? "" : " without its row");
    db_->BeginTransaction();
    if (!c.baseRow) db_->ExecDML("delete from T_Currency where CurName='人民币'");
    SaleBillSaveInput in = Input({Line("A", "", 1, 9)});
    in.billExtend = ExtendDoc("CurName", c.name);
    ASSERT_GT(SaveIn(in), 0) << label;
    EXPECT_EQ(c.curId, db_->ExecForScalarStr("select CurID from T_Customer where CustCode='C-ZS'"))
        << label;
    db_->RollbackTransaction();
  }
}

// An unknown currency fails the save with its message; after the caller's rollback
// neither the database nor the files outside it show a trace, for a new bill of a new
// customer and for a re-save of a committed bill alike.
TEST_F(SaleBillGoodsTest, UnknownCurrencyFailsAndLeavesNothing) {
  SetClientIni("SYSCONFIG", "MALLPOS", "1");
  SetClientIni("SYSCONFIG", "RETURNPACKAGE", "1");
  const int64_t existing = Save(Input({Line("PKG", "", 2, 50), Line("DRINK", "", 1, 8)}));
  ASSERT_GT(existing, 0);
  struct {
    const char* name;
    int64_t saleId;
    const char* customer;
  } cases[] = {{"new bill, new customer", 0, "李四"}, {"re-save", existing, kCust}};
  // Change files, mobile files and the mall till.
  auto outside = [&] {
    return FilesIn(home_ + "/CSDataUp") + FilesIn(home_ + "/MobData") +
           FilesIn(home_ + "/MallPos") + ReadFile(home_ + "/MallPos/20240305.txt");
  };
  for (const auto& c : cases) {
    const std::string db = DumpDatabase(*db_);
    const std::string files = outside();
    SaleBillSaveInput in = Input({Line("PKG", "", 5, 50), Line("DRINK", "", 3, 8)}, 1, c.saleId,
                                 c.saleId ? kCode : "XSD-G-002");
    in.header.companyName = c.customer;
    in.header.getAmount = 20;
    in.billExtend = ExtendDoc("CurName", "火星币");
    {
      DbTransaction tx(*db_);
      int64_t id = 99;
      std::string code, msg;
      EXPECT_FALSE(SaveSaleBill(in, id, code, msg)) << c.name;
      EXPECT_EQ("币种不存在！", msg) << c.name;
      EXPECT_EQ(0, id) << c.name;
    }
    EXPECT_EQ(db, DumpDatabase(*db_)) << c.name;
    EXPECT_EQ(files, outside()) << c.name;
  }
}
