/*
 * Unit tests for PluginRegistry, which hands out one registrar per plugin key and lets each
 * registrar publish shared objects under an interface type for later lookup. The cases require
 * several things: a repeated request for a key returns the same registrar, and keys are listed in
 * first-request order. One object can be published under several interfaces, and the latest
 * publication of an interface wins and records its publisher. Lookups of absent interfaces and
 * null publications fail in defined ways.
 */
#include "embedding/PluginRegistry.hpp"

#include <QTest>

#include <memory>
#include <stdexcept>

using namespace embedding;

namespace {

struct Greeter {
    virtual ~Greeter() = default;
    virtual QString greet() const = 0;
};
struct Counter {
    virtual ~Counter() = default;
    virtual int count() const = 0;
};
struct English final : Greeter {
    QString greet() const override { return QStringLiteral("hello"); }
};
struct French final : Greeter {
    QString greet() const override { return QStringLiteral("bonjour"); }
};
// One object serving two interfaces, published under both.
struct Both final : Greeter, Counter {
    QString greet() const override { return QStringLiteral("both"); }
    int count() const override { return 2; }
};

}  // namespace

class PluginRegistryTest : public QObject {
    Q_OBJECT

private slots:
    void registrarsAreKeptByKeyInFirstRequestOrder() {
        PluginRegistry registry;
        // The repeated request for this key must return this same reference and must not add a
        // second key.
        PluginRegistrar& drop = registry.registrarForPlugin("DesktopDropPlugin");
        registry.registrarForPlugin("FilePickerPlugin");
        PluginRegistrar& again = registry.registrarForPlugin("DesktopDropPlugin");
        registry.registrarForPlugin("WindowManagerPlugin");

        QCOMPARE(&again, &drop);
        QCOMPARE(registry.keys(), (std::vector<std::string>{"DesktopDropPlugin", "FilePickerPlugin", "WindowManagerPlugin"}));
        QVERIFY(registry.hasPlugin("FilePickerPlugin"));
        QVERIFY(!registry.hasPlugin("UrlLauncherPlugin"));
    }

    void pluginsAreFoundByTheirInterface() {
        PluginRegistry registry;
        // Before any publication the lookup yields null rather than throwing.
        QVERIFY(registry.plugin<Greeter>() == nullptr);

        auto both = std::make_shared<Both>();
        PluginRegistrar& registrar = registry.registrarForPlugin("BothPlugin");
        registrar.publish<Greeter>(both);
        registrar.publish<Counter>(both);

        QCOMPARE(registry.plugin<Greeter>()->greet(), QStringLiteral("both"));
        QCOMPARE(registry.plugin<Counter>()->count(), 2);
        QCOMPARE(registry.publisherOf<Counter>(), std::string("BothPlugin"));
    }

    void aLaterPublicationOfAnInterfaceReplacesTheEarlierOne() {
        PluginRegistry registry;
        registry.registrarForPlugin("EnglishPlugin").publish<Greeter>(std::make_shared<English>());
        registry.registrarForPlugin("FrenchPlugin").publish<Greeter>(std::make_shared<French>());

        QCOMPARE(registry.plugin<Greeter>()->greet(), QStringLiteral("bonjour"));
        QCOMPARE(registry.publisherOf<Greeter>(), std::string("FrenchPlugin"));
    }

    void aMissingPluginIsAnErrorNamingItsInterface() {
        PluginRegistry registry;
        try {
            registry.require<Greeter>("Greeter");
            QFAIL("no error");
        } catch (const std::logic_error& error) {
            QVERIFY(QString::fromUtf8(error.what()).contains(QLatin1String("Greeter")));
        }
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 registry.registrarForPlugin("Empty").publish<Greeter>(std::shared_ptr<Greeter>()));
        QVERIFY(registry.plugin<Greeter>() == nullptr);
    }
};

// The registry needs no widgets, so a core application is enough.
QTEST_GUILESS_MAIN(PluginRegistryTest)
#include "PluginRegistryTest.moc"
