// One-shot call-result holders for the store layer's modules: a holder waits
// for one call's result, runs its handler once and is then freed. The holders
// of a module live in its SteamHolders list, which frees the waiting ones at
// the module's release (unbinding them). Thread: main thread.
#pragma once

#include <functional>
#include <list>
#include <memory>

#include "Files/Steam/steam_main.h"
#include "Platform/Store/StoreApi.h"

class SteamHolders {
  public:
    // Waits for call's result P and runs handler(result, ioFailure) once; a
    // call of 0 (refused) gets no holder and false.
    template <class P>
    bool Wait(StoreCallHandle call, std::function<void(const P&, bool)> handler) {
        if (call == 0) return false;
        auto holder = std::make_unique<Holder<P>>(this, std::move(handler));
        Holder<P>* raw = holder.get();
        holders_.push_back(std::move(holder));
        raw->Bind(call);
        return true;
    }
    void Clear() { holders_.clear(); }
    size_t Waiting() const { return holders_.size(); }

  private:
    struct Base {
        virtual ~Base() = default;
    };
    template <class P>
    struct Holder : Base {
        Holder(SteamHolders* owner, std::function<void(const P&, bool)> handler)
            : owner_(owner), handler_(std::move(handler)), result_(Steam_CallbackRegistry()) {}
        void Bind(StoreCallHandle call) { result_.Set(call, this, &Holder::OnResult); }
        void OnResult(P* r, bool ioFailure) {
            // Freed after the handler: the handler may start another wait.
            const std::function<void(const P&, bool)> handler = std::move(handler_);
            handler(*r, ioFailure);
            owner_->Drop(this);
        }
        SteamHolders* owner_;
        std::function<void(const P&, bool)> handler_;
        CCallResult<Holder, P> result_;
    };
    void Drop(Base* holder) {
        holders_.remove_if([holder](const std::unique_ptr<Base>& h) { return h.get() == holder; });
    }
    std::list<std::unique_ptr<Base>> holders_;
};
