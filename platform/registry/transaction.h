// transaction.h: one transaction around many Reg* writes, for tools that must change the
// hive all at once or not at all (vek-reg import).
//
// While a Transaction lives, the Reg* writes of this process join it; they take effect
// together at Commit(). Without Commit(), or when it fails, none of them does.
#pragma once

#include "registry/hive.h"

namespace vek::registry {

class Transaction {
 public:
  Transaction() { Hive::Get().BeginOuter(); }
  ~Transaction() {
    if (!done_) Hive::Get().RollbackOuter();
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  LSTATUS Commit() {
    done_ = true;
    return Hive::Get().CommitOuter();
  }

 private:
  bool done_ = false;  // Commit() has run
};

}  // namespace vek::registry
