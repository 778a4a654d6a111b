// Deletion of a service card (T_CustSerCard): a box set ("套盒", SerCardType 0) or a
// treatment course card (1).
//
// Runs inside the caller's transaction and never commits; a failed statement is logged as
// "CCustomerBLL::DeleteCustCardItem:Error +<what>" and gives false, and the caller rolls
// back. The caller writes the card's deletion change file (MakeCustCardDel) after its
// commit when it needs one. User-interface thread.
#pragma once

#include <string>

namespace CCustomerBLL {

// Deletes the card with this CSCID and undoes what it did:
//  - a box set gives back the stock its bill took out: each ledger row of the card's bill
//    returns its quantity to CurStock of the product (and item), the batches it drew from
//    get their quantity back, the rows go and a stock-change marker is queued for the
//    mobile shop;
//  - the receipts of the card's bill are deleted (DeleteReceipt), which puts back what
//    they moved on the card and the customer; then the customer's CurAmount loses what
//    the card still counts as owed;
//  - the card row goes.
// A card that does not exist deletes nothing and gives true.
bool DeleteCustCardItem(const std::string& cscid);

// Gives back what the card bill billCode took out of stock (the first step above for a box
// set): CurStock of each product and item, the batches drawn from, the ledger rows, a
// stock-change marker per row for the mobile shop. Throws like ExecDML; "" does nothing.
void ReturnCardStock(const std::string& billCode);

}  // namespace CCustomerBLL
