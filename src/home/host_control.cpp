#include "home/host_control.h"

#include "base/thread.h"
#include "core/file_sender.h"
#include "core/settings.h"
#include "service/pipe_client.h"

namespace tulm {
namespace {

/// The host runs here: every action is a call on its state.
class InProcessControl final : public HostControl {
public:
    explicit InProcessControl(SharedHost host) : host_(std::move(host)) {}

    void new_temp_password() override { host_->temp_password.store(tulm::new_temp_password()); }
    void disconnect_all() override { tulm::disconnect_all(*host_); }
    void answer_approval(const ApprovalRequest& request, bool accept) override {
        tulm::answer_approval(*host_, request.id, accept);
    }
    void send_chat(std::string_view text) override { send_chat_to_viewers(*host_, std::string(text)); }

    void send_file(const Path& path) override {
        for (SharedSender& sender : sessions_with_permission(*host_, Permission::Files))
            start_file_send({.path = path, .sender = std::move(sender), .feed = host_->feed});
    }

    bool set_ask(bool ask) override {
        host_->ask_first = ask;
        // The host has taken it either way; a file that could not be written costs only the next start.
        (void)set_ask_before_accept(ask);
        return true;
    }

    bool set_auto_update(bool enabled) override { return tulm::set_auto_update(enabled).has_value(); }

    Result<> set_permanent_password(const std::optional<std::string>& password) override {
        TRY(save_permanent_password(password));
        host_->permanent_password.store(password);
        return {};
    }

private:
    SharedHost host_;
};

/// The agent hosts: every action is a pipe request, and the mirror shows its effect after the next poll.
class ServiceControl final : public HostControl {
public:
    ServiceControl(SharedHost mirror, FailedSends failed, std::function<void()> repaint)
        : mirror_(std::move(mirror)), failed_(std::move(failed)), repaint_(std::move(repaint)) {}

    void new_temp_password() override { new_password_via_service(); }
    void disconnect_all() override { disconnect_all_via_service(); }
    void answer_approval(const ApprovalRequest& request, bool accept) override {
        answer_approval_via_service(request.id, accept);
    }
    void send_chat(std::string_view text) override { send_chat_via_service(text); }

    void send_file(const Path& path) override {
        spawn_detached([path, failed = failed_, repaint = repaint_] {
            const Result<> sent = send_file_via_service(path);
            if (sent) return;
            failed->lock()->push_back(fmt::format("✗ {}: {}", path_text(path.filename()), sent.error()));
            repaint();
        });
    }

    bool set_ask(bool ask) override {
        // Shown at once; the next poll brings the agent's value in any case.
        const bool before = mirror_->ask_first.exchange(ask);
        const bool taken = set_ask_via_service(ask);
        if (!taken) mirror_->ask_first = before;
        return taken;
    }

    bool set_auto_update(bool enabled) override { return set_auto_update_via_service(enabled); }

    Result<> set_permanent_password(const std::optional<std::string>& password) override {
        if (!set_permanent_password_via_service(password)) return fail("the service refused the setting");
        return {};
    }

private:
    SharedHost mirror_;
    FailedSends failed_;
    std::function<void()> repaint_;
};

}  // namespace

std::unique_ptr<HostControl> in_process_control(SharedHost host) {
    return std::make_unique<InProcessControl>(std::move(host));
}

std::unique_ptr<HostControl> service_control(SharedHost mirror, FailedSends failed, std::function<void()> repaint) {
    return std::make_unique<ServiceControl>(std::move(mirror), std::move(failed), std::move(repaint));
}

}  // namespace tulm
