/*
 * Tests the glasses-fitting calls against the record database that RecordsTest prepares: value
 * range checks, saving new and existing fittings, refusals, reading back, summaries, prescription
 * printing, deletion and failing statements. Each test starts from two customers and a standard
 * fitting built by Fitting(), saves through Save, and then checks T_GlassesHistory rows, the sale
 * link in T_BillExtend.Text18, the change kinds and the files queued under CSDataUp and MobData.
 * Indexes into parts, values and wearing follow the order Fitting() builds, so reordering it
 * breaks several tests.
 */
#include "customer/glasses.h"

#include <gtest/gtest.h>

#include "testing/records_test.h"
#include "vekcommon/util.h"

namespace {

using namespace CCustomerBLL;

class GlassesTest : public RecordsTest {
 protected:
  // Two customers, so K2 can act as the other customer in the deletion and listing tests.
  void SetUp() override {
    RecordsTest::SetUp();
    AddCustomer("K1", "张三");
    AddCustomer("K2", "李四");
  }

  // A fitting of 张三 with a distance and a near prescription and a frame.
  static GlassesFitting Fitting() {
    GlassesFitting f;
    f.custCode = "K1";
    f.custName = "张三";
    f.date = "2024-03-01";
    f.model = "近视";
    // Order matters: parts[1] is the near prescription and values[4] of it is its PD, which
    // RefusalsWriteNothing edits; the last row is all blank and is expected to be dropped on save.
    f.parts = {
        {kGlassPrescription, "配镜处方",
         {{"球镜", "-1.25"}, {"柱镜", "-0.50"}, {"轴向", "90"}, {"ADD", ""}, {"配镜瞳距", "62"}}},
        {kGlassPrescription, "配镜处方2",
         {{"球镜", "+1.00"}, {"柱镜", ""}, {"轴向", ""}, {"ADD", "+1.50"}, {"配镜瞳距", "60"}}},
        {kGlassFrame, "镜架镜片", {{"种类", "框架"}, {"材料", "树脂"}, {"材料值", "1.60"}}},
        {kGlassExam, "视力检查2", {{"裸眼视力", ""}, {"球镜", ""}}},  // left blank
    };
    // Later tests set wearing[0], [1] and [5], so the default items must reach at least index 5.
    f.wearing = DefaultWearItems();
    return f;
  }

  // Records a test failure carrying the refusal message but still returns the result, so the
  // caller keeps going.
  GlassesSaveResult Save(const GlassesFitting& f) {
    GlassesSaveResult out;
    EXPECT_TRUE(SaveGlassesFitting(f, out)) << out.msg;
    return out;
  }
  // The default "1=1" counts every stored row.
  int Rows(const std::string& where = "1=1", const DbParams& p = {}) {
    return Int("select count(*) from T_GlassesHistory where " + where, p);
  }
};

// An empty expected message means the value must be accepted. Blank or whitespace-only values
// pass, exponent notation and doubled signs do not, and a caption with no range, such as the
// corrected acuity, accepts any text.
TEST_F(GlassesTest, ValuesOutsideTheirPhysicalRangeAreRefusedNamingTheValue) {
  const struct {
    const char* caption;
    const char* value;
    const char* msg;  // "" accepted
  } cases[] = {
      {"球镜", "-30", ""},
      {"球镜", "+30.00", ""},
      {"球镜", "-30.25", "球镜[-30.25]超出范围，应在-30到+30之间！"},
      {"球镜", "abc", "球镜[abc]不是有效的数值！"},
      {"球镜", "1e1", "球镜[1e1]不是有效的数值！"},
      {"球镜", "  ", ""},
      {"柱镜", "-10", ""},
      {"柱镜", "10.5", "柱镜[10.5]超出范围，应在-10到+10之间！"},
      {"轴向", "0", ""},
      {"轴向", "180", ""},
      {"轴向", "181", "轴向[181]超出范围，应在0到180之间！"},
      {"轴向", "-1", "轴向[-1]超出范围，应在0到180之间！"},
      {"瞳距", "39.5", "瞳距[39.5]超出范围，应在40到80之间！"},
      {"配镜瞳距", "80", ""},
      {"配镜瞳距", "81", "配镜瞳距[81]超出范围，应在40到80之间！"},
      {"配镜瞳距", "--6", "配镜瞳距[--6]不是有效的数值！"},
      {"矫正视力", "1.0-", ""},  // no range
  };
  for (const auto& c : cases) {
    std::string msg;
    // The result must be true exactly when no message is expected; the text is compared only on
    // refusal.
    EXPECT_EQ(CheckGlassesValue(c.caption, c.value, msg), std::string(c.msg).empty())
        << c.caption << c.value;
    if (*c.msg) {
      EXPECT_EQ(msg, c.msg);
    }
  }
}

TEST_F(GlassesTest, NewFittingStoresFilledRowsLinksTheLatestSaleAndOwesItsFiles) {
  AddSale("XS1", "K1", "张三", 100, 100, 0);
  // Of the two K1 sales, only the later one gets the fitting's code; the K2 sale stays unlinked.
  AddSale("XS2", "K1", "张三", 200, 200, 0);  // the latest: gets the fitting's code
  AddSale("XS3", "K2", "李四", 50, 50, 0);
  GlassesFitting f = Fitting();
  // A blank date is expected to be stored as 1900-01-01 in GlassesDate.
  f.date = "";
  const GlassesSaveResult out = Save(f);
  EXPECT_EQ(out.msg, "保存配镜历史成功！");
  EXPECT_EQ(out.billCode, "PJLS20240305001");
  // Three rows: both prescriptions and the frame; every row shares the same FileKey and BillCode.
  EXPECT_EQ(Rows("FileKey=? and BillCode=? and CompanyCode='K1' and CompanyName='张三' and "
                 "GlassesDate='1900-01-01' and GlassesModel='近视'",
                 {out.fileKey, out.billCode}),
            3);  // the blank examination row is not stored
  // The frame row is stored as JSON with the row name first under "名称", then its values in the
  // order given.
  EXPECT_EQ(Str("select GlassesInfo from T_GlassesHistory where GlassesInfoType=4"),
            "{\"名称\":\"镜架镜片\",\"种类\":\"框架\",\"材料\":\"树脂\",\"材料值\":\"1.60\"}");
  EXPECT_EQ(Str("select group_concat(BillID||':'||Text18) from T_BillExtend"),
            "XS2:" + out.billCode);
  // One update change per stored row.
  EXPECT_EQ(ChangeKinds(), (std::vector<std::string>{"GLASS/U", "GLASS/U", "GLASS/U"}));
  ASSERT_EQ(Files("MobData").size(), 1u);
  // rfind with position 0 tests that the file name starts with the prefix and the fitting's key.
  EXPECT_EQ(Files("MobData")[0].rfind("CUSTGLASS_" + out.fileKey + "_", 0), 0u);

  // The next fitting takes the next code; a bill with an extension row keeps its other values.
  Exec("update T_BillExtend set Text5='仓库'");
  const GlassesSaveResult second = Save(Fitting());
  EXPECT_EQ(second.billCode, "PJLS20240305002");
  EXPECT_EQ(Row("select Text5,Text18 from T_BillExtend where BillID='XS2'"),
            "仓库|" + second.billCode);
}

TEST_F(GlassesTest, ResavingKeepsTheCodeAndCreationTimeAndReplacesAllRows) {
  const GlassesSaveResult first = Save(Fitting());
  const std::string created = Str("select min(CreateDate) from T_GlassesHistory");
  // With this runtime value set, the test expects no CSDataUp file from the resave.
  VekTestHome::SetRuntime("_CLIENT_UPDATE", "1");  // no server files this time
  RemoveFiles("CSDataUp");

  GlassesFitting f = Fitting();
  f.fileKey = first.fileKey;  // the window knows the record by its key
  // Dropping the near row checks that a resave removes stored rows absent from the new fitting.
  f.parts.erase(f.parts.begin() + 1);  // the near prescription cleared
  f.parts[0].values[0].second = "-1.75";
  const GlassesSaveResult again = Save(f);
  EXPECT_EQ(again.billCode, first.billCode);
  EXPECT_EQ(again.fileKey, first.fileKey);
  // The three rows of the first save are replaced by the two left in the edited fitting.
  EXPECT_EQ(Rows(), 2);
  // Every replaced row keeps the first save's creation time.
  EXPECT_EQ(Rows("CreateDate=?", {created}), 2);
  // Only the remaining distance line prints, with the new sphere value.
  EXPECT_EQ(GetPJSettingByCode(first.billCode), "-1.75(球)/-0.50(柱)*90(轴位) ADD: PD:62");
  EXPECT_TRUE(Files("CSDataUp").empty());

  // Known by its code alone it is the same record too.
  f.fileKey.clear();
  // Without a key, the bill code alone must lead to the same record and key.
  f.billCode = first.billCode;
  EXPECT_EQ(Save(f).fileKey, first.fileKey);
  EXPECT_EQ(Rows(), 2);
}

TEST_F(GlassesTest, RefusalsWriteNothing) {
  // The snapshot comparison proves that no refused save changed the database.
  const std::string before = Snapshot();
  GlassesFitting noCustomer = Fitting();
  noCustomer.custCode.clear();
  GlassesFitting unknown = Fitting();
  unknown.custCode = "K9";
  GlassesFitting empty = Fitting();
  empty.parts = {{kGlassPrescription, "配镜处方", {{"球镜", " "}}}};
  // Index 5 of the wearing items holds a date, which alone does not count as fitting data.
  empty.wearing[5].value = "2024-01-01";  // a date alone is no data
  GlassesFitting outOfRange = Fitting();
  // Out-of-range PD on the near prescription, so the refusal must report part 1; the other
  // refusals report -1.
  outOfRange.parts[1].values[4].second = "90";
  const struct {
    const GlassesFitting& f;
    const char* msg;
    int part;
  } cases[] = {
      {noCustomer, "请先保存客户资料！", -1},
      {unknown, "请先保存客户资料！", -1},
      {empty, "请输入配镜数据！", -1},
      {outOfRange, "配镜瞳距[90]超出范围，应在40到80之间！", 1},
  };
  for (const auto& c : cases) {
    GlassesSaveResult out;
    EXPECT_FALSE(SaveGlassesFitting(c.f, out));
    EXPECT_EQ(out.msg, c.msg);
    EXPECT_EQ(out.part, c.part) << c.msg;
  }
  EXPECT_EQ(Diff(before, Snapshot()), "");
  EXPECT_TRUE(Files("CSDataUp").empty());
  EXPECT_TRUE(Files("MobData").empty());
}

// With no parts, the wearing items alone are saved as one row of type kGlassCurrent and read back
// by index.
TEST_F(GlassesTest, WearingConditionAloneIsAFittingAndReadsBack) {
  GlassesFitting f = Fitting();
  f.parts.clear();
  f.wearing[0].value = "1";  // 初戴
  f.wearing[1].value = "3";  // 戴镜(年)
  f.wearing[5].value = "2023-12-01";
  const GlassesSaveResult out = Save(f);
  GlassesFitting back;
  ASSERT_TRUE(ReadGlassesFitting("K1", out.billCode, back));
  EXPECT_TRUE(back.parts.empty());
  ASSERT_EQ(back.wearing.size(), DefaultWearItems().size());
  EXPECT_EQ(back.wearing[0].value, "1");
  EXPECT_EQ(back.wearing[1].value, "3");
  EXPECT_EQ(back.wearing[5].value, "2023-12-01");
  EXPECT_EQ(Int("select GlassesInfoType from T_GlassesHistory"), kGlassCurrent);
}

TEST_F(GlassesTest, FittingsReadBackIntoTheirRowsNewestFirst) {
  GlassesFitting older = Fitting();
  older.date = "2023-05-01";
  // A near-only fitting with an earlier date, so it must list after the standard one.
  older.parts = {{kGlassPrescription, "配镜处方2", {{"球镜", "+2.00"}}}};  // near only
  const std::string olderCode = Save(older).billCode;
  const std::string newerCode = Save(Fitting()).billCode;
  // Codes come newest first; K2 has no fittings.
  EXPECT_EQ(GetGlassesCodes("K1"), (std::vector<std::string>{newerCode, olderCode}));
  EXPECT_TRUE(GetGlassesCodes("K2").empty());

  const std::vector<GlassesFitting> history = ReadGlassesHistory("K1");
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[1].billCode, olderCode);
  ASSERT_EQ(history[1].parts.size(), 1u);
  EXPECT_EQ(history[1].parts[0].rowName, "配镜处方2");
  EXPECT_EQ(history[1].parts[0].Value("球镜"), "+2.00");
  // A near row is labelled "近用" and empty fields print as blanks between their markers.
  EXPECT_EQ(GlassesSummary(history[1]), "近用 +2.00(球)/(柱)*(轴位) ADD: PD:");
  // Distance and near lines are joined by two spaces and followed by the frame kind and material.
  EXPECT_EQ(GlassesSummary(history[0]),
            "远用 -1.25(球)/-0.50(柱)*90(轴位) ADD: PD:62  近用 +1.00(球)/(柱)*(轴位) ADD:+1.50 "
            "PD:60  框架  材料:树脂 1.60");
}

TEST_F(GlassesTest, PrescriptionPrintsOneLinePerRowUnderTheConfiguredNames) {
  const std::string code = Save(Fitting()).billCode;
  // One line per prescription row, joined by a newline, distance first.
  EXPECT_EQ(GetPJSettingByCode(code),
            "-1.25(球)/-0.50(柱)*90(轴位) ADD: PD:62\n+1.00(球)/(柱)*(轴位) ADD:+1.50 PD:60");
  // A shop whose grid calls the sphere "SPH" and the PD "瞳距" names them so.
  GlassesFitting f = Fitting();
  f.parts = {{kGlassPrescription, "配镜处方", {{"SPH", "-2.00"}, {"瞳距", "64"}, {"ADD", "+1"}}}};
  const std::string other = Save(f).billCode;
  // The print setting maps the grid's own captions (SPH, 瞳距) to sphere and PD.
  SetClientIni("BILLSETTING", "PJSETTING_PRINT", "裸眼视力|SPH|柱镜|轴向|矫正视力|ADD|瞳距");
  EXPECT_EQ(GetPJSettingByCode(other), "-2.00(球)/(柱)*(轴位) ADD:+1 PD:64");
  // An unknown code and an empty code both print nothing.
  EXPECT_EQ(GetPJSettingByCode("none"), "");
  EXPECT_EQ(GetPJSettingByCode(""), "");
}

TEST_F(GlassesTest, DeleteRemovesTheFittingUnlinksItsBillAndOwesDeletions) {
  AddSale("XS1", "K1", "张三", 100, 100, 0);
  const GlassesSaveResult kept = Save(Fitting());
  const GlassesSaveResult gone = Save(Fitting());
  // Cleared so that only the files queued by the deletion are counted below.
  RemoveFiles("CSDataUp");
  RemoveFiles("MobData");
  std::string msg;
  // A fitting belonging to another customer is reported as missing, the same as an unknown key.
  EXPECT_FALSE(DeleteGlassesFitting("K2", gone.fileKey, msg));  // another customer's
  EXPECT_EQ(msg, "该配镜记录不存在！");
  EXPECT_FALSE(DeleteGlassesFitting("K1", "none", msg));
  EXPECT_EQ(msg, "该配镜记录不存在！");

  ASSERT_TRUE(DeleteGlassesFitting("K1", gone.fileKey, msg));
  EXPECT_EQ(msg, "删除配镜历史成功！");
  EXPECT_EQ(Rows("BillCode=?", {gone.billCode}), 0);
  EXPECT_EQ(Rows("BillCode=?", {kept.billCode}), 3);
  // Deleting unlinks the sale by blanking its Text18.
  EXPECT_EQ(Str("select Text18 from T_BillExtend where BillID='XS1'"), "");
  const std::vector<Json::Value> files = ChangeFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0]["AUD"].asString(), "D");
  EXPECT_EQ(files[0]["DataType"].asString(), "GLASS");
  // The deletion change carries only the FileKey.
  EXPECT_EQ(CJsonHelper::JsonValue2CString(files[0]["Data"]),
            "{\"FileKey\":\"" + gone.fileKey + "\"}");
  ASSERT_EQ(Files("MobData").size(), 1u);
  EXPECT_EQ(ReadJson("MobData", Files("MobData")[0])["contents"]["OperateType"].asString(), "D");
}

TEST_F(GlassesTest, EveryFailedStatementLeavesNothingBehind) {
  // The first sweep creates a fitting for the later sweeps; its reset restores the fixed clock
  // between runs.
  AddSale("XS1", "K1", "张三", 100, 100, 0);
  // A new fitting draws its code through the numbering's lenient read of the code's front,
  // which falls back to the prefix: that fault may pass, with the same result.
  SweepFaults(*db_, {.action = [&] {
                       GlassesSaveResult out;
                       return SaveGlassesFitting(Fitting(), out);
                     },
                     .reset = [] { VekClock::SetFixed("2024-03-05 10:15:00"); }});
  // Key of the fitting left by the first sweep, so the second sweep resaves a stored record and
  // the third deletes it.
  const std::string key = Str("select FileKey from T_GlassesHistory limit 1");
  SweepFaults(*db_, {.action = [&] {
                       GlassesFitting f = Fitting();
                       f.fileKey = key;
                       // Drops the blank examination row and changes the sphere, so the resave
                       // writes different data.
                       f.parts.pop_back();
                       f.parts[0].values[0].second = "-3.00";
                       GlassesSaveResult out;
                       return SaveGlassesFitting(f, out);
                     },
                     .everyFaultFails = true});
  SweepFaults(*db_, {.action = [&] {
                       std::string msg;
                       return DeleteGlassesFitting("K1", key, msg);
                     },
                     .everyFaultFails = true});
}

}  // namespace
