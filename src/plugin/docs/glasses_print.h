// What a printed sale bill shows of an eyeglass fitting (optical edition): the fitting code the
// bill carries and the fitting's prescription lines. Reads only; the fittings themselves are
// kept by customer/glasses.h.
#pragma once

#include <string>

namespace CCustomerBLL {

// The section of a fitting's rows that holds the prescription (T_GlassesHistory.GlassesInfoType).
inline constexpr int kGlassPrescriptionSection = 3;
// The default names of the prescription members, in print order (the client setting
// BILLSETTING/PJSETTING_PRINT renames them).
inline constexpr const char* kGlassPrintNames =
    "裸眼视力|球镜|柱镜|轴向|矫正视力|ADD|配镜瞳距|配镜瞳高|棱镜|基底";

// The printed prescription of a fitting: one line per prescription row (newest first, then in
// the order they were typed), "%s(球)/%s(柱)*%s(轴位) ADD:%s PD:%s", the members read under
// the names of the client setting BILLSETTING/PJSETTING_PRINT (ten names joined by "|":
// naked eye, sphere, cylinder, axis, corrected, ADD, PD, height, prism, base). Lines joined
// by "\n"; "" for no such fitting or when the read failed.
std::string GetPJSettingByCode(const std::string& billCode);
// The fitting code a sale bill carries (extension column Text18); "" when none.
std::string GetSaleGlassesCode(const std::string& saleBillCode);

}  // namespace CCustomerBLL
