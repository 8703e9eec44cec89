/*
 * Blocks the calling thread until a queued task has run on the main thread or has been destroyed
 * unrun. Caller and task share an Outcome, and the Ticket's destructor supplies the failure when
 * no result came first.
 */
#include "app/main_thread_call.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace orlu::app {
namespace {

struct Outcome {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<Status> result;

  void finish(Status status) {
    const std::lock_guard held(mutex);
    // The first result stands, so the error from the Ticket's destructor changes nothing after a
    // task that ran.
    if (!result) {
      result = std::move(status);
      done.notify_all();
    }
  }
};

// Travels with the task; whichever way the task goes away, the waiter hears of it.
struct Ticket {
  Ticket(std::shared_ptr<Outcome> shared, std::function<Status()> work)
      : outcome(std::move(shared)), task(std::move(work)) {}
  Ticket(const Ticket&) = delete;
  Ticket& operator=(const Ticket&) = delete;
  std::shared_ptr<Outcome> outcome;
  std::function<Status()> task;
  ~Ticket() { outcome->finish(error(std::string(kMainThreadUnavailable))); }
};

}  // namespace

Status call_on_main_thread(const MainThreadDispatch& dispatch, std::function<Status()> task) {
  auto outcome = std::make_shared<Outcome>();
  auto ticket = std::make_shared<Ticket>(outcome, std::move(task));
  dispatch([ticket]() mutable {
    ticket->outcome->finish(ticket->task());
    ticket.reset();
  });
  // Drops the caller's own reference; otherwise a discarded task would leave the ticket alive and
  // the wait below would not end.
  ticket.reset();
  std::unique_lock held(outcome->mutex);
  outcome->done.wait(held, [&] { return outcome->result.has_value(); });
  return *outcome->result;
}

}  // namespace orlu::app
