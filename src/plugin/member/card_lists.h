// The member card lists: card issues ("FHYKKJL") and card operations ("FHYXFJL") over a date
// range, filtered by card kind, card number or member, shop and operator, read a page at a
// time with the totals of the whole filter; a card's operation history as the history window
// shows it; and the export of rows to an .xlsx sheet on a worker thread.
//
// Queries run on the user-interface thread and give nothing when they fail (logged). The
// export job touches no database: the window reads the rows, the job only writes the file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/db_adapter.h"

namespace CVekDataCommon {

struct CardListFilter {
  std::string dateFrom, dateTo;  // "yyyy-MM-dd" (the whole of dateTo counts)
  std::string cardName;          // card kind as named on the cards ("" all)
  std::string search;            // card number, member name or telephone (contained)
  std::string shop;              // "" all
  std::string userName;          // operator ("" all)
  int optType = -1;              // operations list only: one type, -1 all
};

// Money columns summed over the whole filter (money cards only; uses are no money).
struct CardListTotals {
  int64_t rows = 0;
  double paid = 0;      // issue list: charged money; operation list: money collected
  double bonus = 0;     // bonus given
  double consumed = 0;  // money consumed
};

// Issued real cards (blank imported numbers left out) created in the range, newest first,
// with Tel and the status text CardStatus. offset/limit: the page.
std::optional<CDbQuery> GetCardIssuePage(const CardListFilter& f, int offset, int limit);
CardListTotals GetCardIssueTotals(const CardListFilter& f);

// Live operations of real cards dated in the range, newest first, with OptName, CardName,
// Tel and ProdName.
std::optional<CDbQuery> GetCardOptPage(const CardListFilter& f, int offset, int limit);
CardListTotals GetCardOptTotals(const CardListFilter& f);

// Choices of the lists' filters: the card kinds, shops and operators found on the cards.
std::vector<std::string> CardListNames();
std::vector<std::string> CardListShops();
std::vector<std::string> CardListOperators();

// The items of a package card in the order they were added, each with ProdName (the product's
// name and its item's attributes). Read without the product view, which would be built whole.
std::optional<CDbQuery> GetCardItems(const std::string& cardID);
// "name attributes" of a product item ("" for none).
std::string CardProductName(const std::string& prodID, const std::string& prodItemID);

// Pick-list rows ("field|field|..."): the products a package card item can be
// ("ProdID|ProdName SKU|ProdItemID", products that are no cards), and the card products the
// issue window sells ("ProdID|ProdName|ProdItemID|TypeFlag").
std::vector<std::string> CardPackageProducts();
std::vector<std::string> CardProducts();

// The texts of one history row as the history window shows them ("充:%.02lf" or "充:%d",
// "赠:...", "退:...", "起:%s 止:%s", "折:%.02lf"). row: a row of GetVipOptHis by column.
struct CardHistoryTexts {
  std::string amount, bonus, period, money, discount;
};
CardHistoryTexts CardHistoryCells(int cardType, int optType, double add, double free,
                                  double getAmount, int isTongji, double discount,
                                  const std::string& start, const std::string& end);

}  // namespace CVekDataCommon
