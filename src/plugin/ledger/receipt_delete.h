// Deletion of a receipt (T_ReceiptsMain with its T_Receipts lines) and the reversal of
// everything it did: the amounts it moved on the documents it paid, the prepaid balance it
// used, and the customer's running amounts.
//
// How the stored receipts read (the writers of receipts keep to it):
//  - a header's BillType 17 marks a deposit (预收款); its RecAmount went into the customer's
//    BalanceAmount, or into InitBalAmount for an opening deposit (code "QCSKD..."); any other
//    header paid documents, and its RecAmount (balance used included) came off CurAmount;
//  - a line of type 19 pays from the prepaid balance; its BalanceAmount+FreeAmount is the
//    balance taken (either sign), and the deposit it drew from carries a line under the
//    deposit's header whose BillCode is this receipt's RecCode.
//
// Runs inside the caller's transaction and never commits. The change files (the receipt's
// deletion or new state, the sale bills whose paid amounts moved, the card operations it
// cancelled) are queued with CDBAdapter::AfterCommit, so a rollback writes none.
// User-interface thread.
#pragma once

#include <cstdint>
#include <vector>

namespace CCustomerBLL {

// Deletes the whole receipt that the line with this ID belongs to. False when no such
// line exists or a statement fails (logged as "CCustomerBLL::DeleteReceipt:Error +...");
// the caller then rolls back.
bool DeleteReceipt(int64_t lineID);

// Takes the given lines out of their receipts, reversing each as deleting its receipt would:
// the document it paid gets the amount back, the receipt's customer owes it again, and the
// prepaid balance a type-19 line used is prepaid again and released from the deposits the
// receipt drew on (the latest draw first). The header then counts only the lines left
// (RecAmount, BillAmount and OweAmount less the removed ones; the first type-19 line left
// carries the balance still used), and the receipt is described again after the commit. A
// receipt whose every line is named goes whole, as DeleteReceipt. Lines of a deposit are
// refused (a deposit goes whole). False when a line does not exist or a statement fails
// (logged as "CCustomerBLL::DeleteReceiptLines:Error +..."); the caller then rolls back.
bool DeleteReceiptLines(const std::vector<int64_t>& lineIDs);

}  // namespace CCustomerBLL
