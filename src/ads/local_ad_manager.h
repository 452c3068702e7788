/*
 * Gives each slot a handler without arguments, so that it can be bound by method name alone; the
 * handlers pass a fixed number to one private method, and the component keeps no state.
 */
#pragma once
// Cross-promotion buttons: handler k opens the link in slot k of the
// crossPromoLinks setting, and does nothing else.

#include "platform/engine/engine.h"

namespace ads {

class LocalAdManager : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<LocalAdManager>& t);

  // The number in the name and the argument must agree: describe() registers the name, while the
  // argument picks the link. A new slot also needs an entry in the handler table.
  void OpenPromoLink1() { OpenPromoLink(1); }
  void OpenPromoLink2() { OpenPromoLink(2); }
  void OpenPromoLink3() { OpenPromoLink(3); }
  void OpenPromoLink4() { OpenPromoLink(4); }
  void OpenPromoLink5() { OpenPromoLink(5); }
  void OpenPromoLink6() { OpenPromoLink(6); }
  void OpenPromoLink7() { OpenPromoLink(7); }
  void OpenPromoLink8() { OpenPromoLink(8); }
  void OpenPromoLink9() { OpenPromoLink(9); }
  void OpenPromoLink10() { OpenPromoLink(10); }
  void OpenPromoLink11() { OpenPromoLink(11); }
  void OpenPromoLink12() { OpenPromoLink(12); }
  void OpenPromoLink13() { OpenPromoLink(13); }
  void OpenPromoLink14() { OpenPromoLink(14); }
  void OpenPromoLink15() { OpenPromoLink(15); }
  void OpenPromoLink16() { OpenPromoLink(16); }
  void OpenPromoLink17() { OpenPromoLink(17); }
  void OpenPromoLink18() { OpenPromoLink(18); }
  void OpenPromoLink19() { OpenPromoLink(19); }
  void OpenPromoLink20() { OpenPromoLink(20); }
  void OpenPromoLink21() { OpenPromoLink(21); }
  void OpenPromoLink22() { OpenPromoLink(22); }

 private:
  // Takes a slot counted from 1, not an index.
  void OpenPromoLink(int slot);
};

}  // namespace ads
