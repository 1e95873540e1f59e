#include <QTest>
class TestDispatch : public QObject { Q_OBJECT };
QTEST_MAIN(TestDispatch)
#include "tst_dispatch.moc"
