/*
 * Reads and writes the service item catalogue in T_Services and the service types in T_ProdType.
 * The building blocks (SaveServiceItem, DeleteServiceItem, the counts) run their SQL directly and
 * let errors propagate to the caller. Each action runs its body through RunUserAction, trims and
 * checks its input, and turns each problem into a UserRefusal message. After an item is saved or
 * deleted, OweItemFile queues its change file. The list reads catch exceptions, log them and
 * return nothing.
 */
#include "services/service_items.h"

#include <exception>

#include "data/db_read.h"
#include "data/user_action.h"
#include "sync/change_files.h"
#include "sync/outbox.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

// Upper bound for price, cost and hours; the refusal text states the same figure.
constexpr double kMaxAmount = 1e9;

void OweItemFile(const std::string& serviceID, bool deleted) {
  // Nothing is queued when change files are not written. Passing deleted=false gives an update
  // file, so an item renamed in place goes out as an update.
  if (!VekSync::WritesChangeFiles()) return;
  VekSync::Owe(deleted ? "MakeDelSerItemFile" : "MakeSerItemFile", {serviceID});
}

}  // namespace

std::string SaveServiceItem(const ServiceItemRecord& item, const std::string& userID) {
  CDBAdapter& db = Db();
  const std::string now = CUtil::GetCurDateTimeString(1);
  // A new item gets a key from the millisecond clock.
  const std::string id = item.serviceID.empty() ? CUtil::GetMiliSecondTime() : item.serviceID;
  const std::string search = CUtil::GetFirstLetter(item.serviceName);
  // Insert or update depends on whether the row exists, so a caller-given ID with no row yet is
  // inserted under that ID.
  if (ReadInt("SELECT COUNT(0) FROM T_Services WHERE ServiceID=?", {id}) == 0) {
    db.ExecDML(
        "INSERT INTO T_Services(ServiceID,SerType,TypeID,ServiceCode,ServiceName,SearchCode,"
        "SalePrice,CostPrice,Times,Remark,UserID,Status,CreateDate,UpdateDate) "
        "values(?,?,?,?,?,?,?,?,?,?,?,0,?,?)",
        {id, item.serType, item.typeID, item.serviceCode, item.serviceName, search,
         Ledger(item.salePrice), Ledger(item.costPrice), Ledger(item.times), item.remark, userID,
         now, now});
  } else {
    // Status and CreateDate are left alone, so saving an item already marked deleted keeps it
    // deleted.
    db.ExecDML(
        "UPDATE T_Services SET SerType=?,TypeID=?,ServiceCode=?,ServiceName=?,SearchCode=?,"
        "SalePrice=?,CostPrice=?,Times=?,Remark=?,UserID=?,UpdateDate=? WHERE ServiceID=?",
        {item.serType, item.typeID, item.serviceCode, item.serviceName, search,
         Ledger(item.salePrice), Ledger(item.costPrice), Ledger(item.times), item.remark, userID,
         now, id});
  }
  return id;
}

std::string FindServiceByName(const std::string& name) {
  return ReadText("SELECT ServiceID FROM T_Services WHERE ServiceName = ? ", {name});
}

int64_t CountServiceRecords(const std::string& serviceID) {
  return ReadInt("SELECT COUNT(*) FROM T_CSRecords WHERE ServiceID=?;", {serviceID});
}

void DeleteServiceItem(const std::string& serviceID, bool hasRecords) {
  if (!hasRecords) {
    Db().ExecDML("DELETE  FROM T_Services WHERE ServiceID=?;", {serviceID});
    return;
  }
  const std::string now = CUtil::GetCurDateTimeString(1);
  // The timestamp suffix keeps the old name visible on past records. For example, "洗脸" deleted at
  // 2024-03-05 10:15:00 becomes "洗脸-删除2024-03-05 10:15:00".
  Db().ExecDML(
      "UPDATE T_Services SET ServiceName=ServiceName||?,Status=1,UpdateDate=? WHERE ServiceID=?",
      {"-删除" + now, now, serviceID});
}

std::optional<CDbQuery> ListServiceItems(const std::string& text) {
  try {
    std::string sql =
        "select a.*,case when a.SerType=1 then '服务疗程卡' else '服务项目' end as TypeName,"
        "ifnull((select t.ProdTypeName from T_ProdType t where t.ProdTypeID=a.TypeID and "
        "a.TypeID<>'' limit 1),'') as ProdTypeName from T_Services a where a.Status=0";
    DbParams values;
    const std::string t = CUtil::Trim(text);
    if (!t.empty()) {
      sql +=
          " and (a.ServiceName like ? or a.ServiceCode like ? or a.SearchCode like ? or "
          "a.Remark like ?)";
      // The text is matched anywhere in the four columns. The test expects "bs" to find SearchCode
      // "BS", so ASCII case is ignored.
      const std::string like = "%" + t + "%";
      values = {like, like, like, like};
    }
    return Db().ExecQuery(sql + " order by a.ServiceName", values);
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::ListServiceItems", e);
    return std::nullopt;
  }
}

std::vector<std::string> ServiceTypes() {
  std::vector<std::string> out;
  try {
    CDbQuery q = Db().ExecQuery(
        "select ProdTypeID,ProdTypeName from T_ProdType where TypeType=? order by SortID,"
        "ProdTypeName",
        {kServiceTypeKind});
    // The "ID|Name" form is what the edit dialog's type list splits.
    for (; !q.eof(); q.nextRow()) out.push_back(q.getStringField(0) + "|" + q.getStringField(1));
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::ServiceTypes", e);
    // On a failed read the whole list is dropped, so a partial list is never returned.
    out.clear();
  }
  return out;
}

// ---- User actions ----

bool SaveServiceItemAction(const ServiceItemInput& in, ServiceItemResult& out) {
  // Resets field and ID so that nothing from an earlier call remains after a refusal.
  out = {};
  const bool ok = RunUserAction("CCustomerBLL::SaveServiceItem", "保存服务项目失败！", out.msg, [&] {
    using F = ServiceItemResult::Field;
    ServiceItemRecord item;
    item.serviceID = in.serviceID;
    // Any serType other than 1 is stored as 0.
    item.serType = in.serType == 1 ? 1 : 0;
    item.serviceName = CUtil::Trim(in.serviceName);
    item.serviceCode = CUtil::Trim(in.serviceCode);
    item.remark = CUtil::Trim(in.remark);
    if (item.serviceName.empty()) {
      out.field = F::kName;
      throw UserRefusal("请输入服务项目名称！");
    }
    // The check excludes the item's own ID and deleted items, so an item may keep its name when
    // re-saved. A new item compares against "", so any active item with that name refuses it.
    if (ReadInt("select count(*) from T_Services where ServiceName=? And Status=0 And "
                "ServiceID<>?",
                {item.serviceName, in.serviceID}) > 0) {
      out.field = F::kName;
      throw UserRefusal("服务项目[" + item.serviceName + "]已存在！");
    }
    const std::string typeName = CUtil::Trim(in.typeName);
    if (!typeName.empty()) {
      // The type must be a service type (TypeType 1) with that exact trimmed name, and its ID is
      // what is stored.
      item.typeID = ReadText("select ProdTypeID from T_ProdType where ProdTypeName=? And TypeType=?",
                             {typeName, kServiceTypeKind});
      if (item.typeID.empty()) {
        out.field = F::kType;
        throw UserRefusal("服务类别[" + typeName + "]不存在，请重新选择！");
      }
    }
    for (double v : {in.salePrice, in.costPrice, in.times}) {
      // The negated range test also refuses NaN. A cost or hours value out of range reports kPrice
      // too; for example, a salePrice of -1 is refused with kPrice.
      if (!(v >= 0 && v <= kMaxAmount)) {
        out.field = F::kPrice;
        throw UserRefusal("金额不正确，请输入0到1000000000之间的数字！");
      }
    }
    item.salePrice = in.salePrice;
    item.costPrice = in.costPrice;
    item.times = in.times;
    // The saving user is read from the "_CURUSERID" memory value.
    out.serviceID = SaveServiceItem(item, CUtil::GetMemoryValue("_CURUSERID"));
    OweItemFile(out.serviceID, false);
    return true;
  });
  // The success text replaces whatever RunUserAction left in msg.
  if (ok) out.msg = "保存服务项目成功！";
  return ok;
}

std::string DeleteServiceItemQuestion(const std::string& serviceID) {
  int64_t n = 1;  // a failed count asks the question of an item with records
  try {
    n = CountServiceRecords(serviceID);
  } catch (const std::exception&) {
  }
  return n > 0 ? "该服务项目已经发生了交易业务，是否确认要删除？" : "是否确认要删除该服务项目？";
}

bool DeleteServiceItemAction(const std::string& serviceID, std::string& msg) {
  return RunUserAction("CCustomerBLL::DeleteServiceItem", "删除服务项目失败！", msg, [&] {
    // An item already gone counts as success and queues no change file.
    if (ReadInt("SELECT COUNT(0) FROM T_Services WHERE ServiceID=?", {serviceID}) == 0)
      return true;
    const bool records = CountServiceRecords(serviceID) > 0;
    DeleteServiceItem(serviceID, records);
    // With records the item stays (renamed), so it is sent as an update; without records it is
    // sent as a delete.
    OweItemFile(serviceID, !records);
    return true;
  });
}

bool SaveServiceTypeAction(const std::string& typeID, const std::string& name,
                           const std::string& remark, std::string& newTypeID, std::string& msg) {
  return RunUserAction("CCustomerBLL::SaveServiceType", "保存服务类别失败！", msg, [&] {
    const std::string n = CUtil::Trim(name);
    if (n.empty()) throw UserRefusal("请输入服务类别名称！");
    // The duplicate check covers every T_ProdType row, product types included, except this type
    // itself.
    if (ReadInt("select count(*) from T_ProdType where ProdTypeName=? And ProdTypeID<>?",
                {n, typeID}) > 0)
      throw UserRefusal("服务类别[" + n + "]已存在！");
    // A new type gets a millisecond key. Its insert sets Status 1 and a SortID one above the
    // current maximum (1 when the table is empty).
    newTypeID = typeID.empty() ? CUtil::GetMiliSecondTime() : typeID;
    if (typeID.empty()) {
      Db().ExecDML(
          "insert into T_ProdType(ProdTypeID,ProdTypeName,SearchCode,Remark,TypeType,Status,"
          "SortID) values(?,?,?,?,?,1,(select ifnull(max(SortID),0)+1 from T_ProdType))",
          {newTypeID, n, CUtil::GetFirstLetter(n), CUtil::Trim(remark), kServiceTypeKind});
    } else {
      Db().ExecDML(
          "update T_ProdType set ProdTypeName=?,SearchCode=?,Remark=? where ProdTypeID=? And "
          "TypeType=?",
          {n, CUtil::GetFirstLetter(n), CUtil::Trim(remark), typeID, kServiceTypeKind});
    }
    return true;
  });
}

bool DeleteServiceTypeAction(const std::string& typeID, std::string& msg) {
  return RunUserAction("CCustomerBLL::DeleteServiceType", "删除服务类别失败！", msg, [&] {
    // Only active items block the deletion; deleted items keep a TypeID that then lists with an
    // empty ProdTypeName.
    if (ReadInt("select count(*) from T_Services where TypeID=? And Status=0", {typeID}) > 0)
      throw UserRefusal("该服务类别下还有服务项目，不能删除！");
    Db().ExecDML("delete from T_ProdType where ProdTypeID=? And TypeType=?",
                 {typeID, kServiceTypeKind});
    return true;
  });
}

}  // namespace CCustomerBLL
