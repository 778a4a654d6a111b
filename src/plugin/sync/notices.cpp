/*
 * Holds the one recorder the messaging area registers, passes each queued notice to it, and builds
 * the shop's signature from SMSSIGN.
 */
#include "sync/notices.h"

#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace VekSync {

namespace {

NoticeRecorder& Recorder() {
  static NoticeRecorder recorder;
  return recorder;
}

}  // namespace

bool SetNoticeRecorder(NoticeRecorder recorder) {
  Recorder() = std::move(recorder);
  return true;
}

bool QueueMemberNotice(const MemberNotice& n) {
  // With no recorder registered, the notice is logged and dropped, and false is returned.
  if (!Recorder()) {
    CSuperLog::WriteLog("VekSync::QueueMemberNotice: 短信服务未接入，未发送 " + n.text, 1, true);
    return false;
  }
  return Recorder()(n);
}

std::string NoticeSignature() {
  const std::string sign = CUtil::Trim(CUtil::GetVekClientINIVal("SYSCONFIG", "SMSSIGN", ""));
  return sign.empty() ? "" : "【" + sign + "】";
}

}  // namespace VekSync
