<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>KVAlertWindowController</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>KVAppDelegate</name>
    <message>
        <source>演示券商</source>
        <translation>Demo Broker</translation>
    </message>
    <message>
        <source>确认要退出应用吗？</source>
        <translation>Are you sure you want to quit?</translation>
    </message>
    <message>
        <source>应用锁定</source>
        <translation>App Locked</translation>
    </message>
</context>
<context>
    <name>KVBalanceDayView</name>
    <message>
        <source>持仓市值</source>
        <translation>Position Value</translation>
    </message>
    <message>
        <source>现金</source>
        <translation>Cash</translation>
    </message>
    <message>
        <source>持仓市值：</source>
        <translation>Position value: </translation>
    </message>
    <message>
        <source>现金：</source>
        <translation>Cash: </translation>
    </message>
    <message>
        <source>总资产：</source>
        <translation>Total assets: </translation>
    </message>
</context>
<context>
    <name>KVBalanceMonthView</name>
    <message>
        <source>持仓市值</source>
        <translation>Position Value</translation>
    </message>
    <message>
        <source>现金</source>
        <translation>Cash</translation>
    </message>
</context>
<context>
    <name>KVBalanceWindowController</name>
    <message>
        <source>账户统计</source>
        <translation>Account Statements</translation>
    </message>
    <message>
        <source>年</source>
        <translation>Year</translation>
    </message>
</context>
<context>
    <name>KVBalanceYearView</name>
    <message>
        <source>账户资产</source>
        <translation>Account Value</translation>
    </message>
</context>
<context>
    <name>KVChartView</name>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>开盘</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>最高</source>
        <translation>High</translation>
    </message>
    <message>
        <source>最低</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>收盘</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>价格</source>
        <translation>Price</translation>
    </message>
    <message>
        <source>均价</source>
        <translation>Avg. price</translation>
    </message>
    <message>
        <source>成交量</source>
        <translation>Volume</translation>
    </message>
</context>
<context>
    <name>KVChartWindowController</name>
    <message>
        <source>图表</source>
        <translation>Chart</translation>
    </message>
    <message>
        <source>代码/名称</source>
        <translation>Code/Name</translation>
    </message>
    <message>
        <source>分时</source>
        <translation>Intraday</translation>
    </message>
    <message>
        <source>日K</source>
        <translation>Daily</translation>
    </message>
    <message>
        <source>周K</source>
        <translation>Weekly</translation>
    </message>
    <message>
        <source>月K</source>
        <translation>Monthly</translation>
    </message>
    <message>
        <source>请输入股票代码</source>
        <translation>Enter a stock code</translation>
    </message>
    <message>
        <source>无匹配股票！</source>
        <translation>No matching stock!</translation>
    </message>
    <message>
        <source>本账户未开通图表行情</source>
        <translation>Charts are not available for this account</translation>
    </message>
    <message>
        <source>暂无图表数据</source>
        <translation>No chart data yet</translation>
    </message>
</context>
<context>
    <name>KVClockWindowController</name>
    <message>
        <source>小时钟</source>
        <translation>Clock</translation>
    </message>
    <message>
        <source>当前交易时段:</source>
        <translation>Current session: </translation>
    </message>
</context>
<context>
    <name>KVConfirmWindowController</name>
    <message>
        <source>请确认</source>
        <translation>Please Confirm</translation>
    </message>
    <message>
        <source>不再提示</source>
        <translation>Don&apos;t ask again</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>KVFavoriteStocksModel</name>
    <message>
        <source>代码</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>现价</source>
        <translation>Last</translation>
    </message>
    <message>
        <source>涨跌</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>涨跌幅</source>
        <translation>Change %</translation>
    </message>
</context>
<context>
    <name>KVFavoriteStocksWindowController</name>
    <message>
        <source>自选股</source>
        <translation>Watchlist</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>价格提醒</source>
        <translation>Price Alert</translation>
    </message>
    <message>
        <source>图表</source>
        <translation>Chart</translation>
    </message>
</context>
<context>
    <name>KVFundsTableModel</name>
    <message>
        <source>总资产</source>
        <translation>Total Assets</translation>
    </message>
    <message>
        <source>现金结余</source>
        <translation>Cash Balance</translation>
    </message>
    <message>
        <source>股票市值</source>
        <translation>Stock Value</translation>
    </message>
    <message>
        <source>冻结资金</source>
        <translation>Frozen Funds</translation>
    </message>
    <message>
        <source>可取资金</source>
        <translation>Withdrawable</translation>
    </message>
    <message>
        <source>购买力</source>
        <translation>Buying Power</translation>
    </message>
    <message>
        <source>信贷额度</source>
        <translation>Credit Line</translation>
    </message>
    <message>
        <source>可按揭值</source>
        <translation>Margin Value</translation>
    </message>
    <message>
        <source>追收金额</source>
        <translation>Margin Call</translation>
    </message>
    <message>
        <source>账户类型</source>
        <translation>Account Type</translation>
    </message>
    <message>
        <source>账户状态</source>
        <translation>Account Status</translation>
    </message>
</context>
<context>
    <name>KVKeychainStore</name>
    <message>
        <source>系统钥匙串不可用（%1），无法记住密码</source>
        <translation>Keychain unavailable (%1): the password cannot be remembered</translation>
    </message>
</context>
<context>
    <name>KVLockWindowController</name>
    <message>
        <source>解锁凯沃操盘手</source>
        <translation>Unlock Kavo Trader</translation>
    </message>
    <message>
        <source>请输入登录密码，解锁软件：</source>
        <translation>Enter your login password to unlock:</translation>
    </message>
    <message>
        <source>解锁</source>
        <translation>Unlock</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>忘记登录密码？</source>
        <translation>Forgot login password?</translation>
    </message>
    <message>
        <source>解锁失败</source>
        <translation>Unlock Failed</translation>
    </message>
    <message>
        <source>请输入您的登录密码！</source>
        <translation>Please enter your login password.</translation>
    </message>
</context>
<context>
    <name>KVLoginErrorWindowController</name>
    <message>
        <source>登录失败</source>
        <translation>Login Failed</translation>
    </message>
    <message>
        <source>如果忘记了，您可以</source>
        <translation>If you have forgotten it, you can</translation>
    </message>
    <message>
        <source>找回登录密码</source>
        <translation>reset your login password</translation>
    </message>
    <message>
        <source>知道了</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>您输入的用户名或登录密码不正确，请仔细核对后重新输入</source>
        <translation>The user name or login password is incorrect. Please check and try again.</translation>
    </message>
    <message>
        <source>网络繁忙，请稍后重试</source>
        <translation>The network is busy. Please try again later.</translation>
    </message>
    <message>
        <source>新版提示</source>
        <translation>New Version</translation>
    </message>
    <message>
        <source>有新版客户端版本可升级</source>
        <translation>A new version of the client is available.</translation>
    </message>
    <message>
        <source>马上更新</source>
        <translation>Update Now</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>您的客户端版本太旧，需要升级新版客户端才能登录</source>
        <translation>Your client version is too old. Please update it to log in.</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>请输入帐号</source>
        <translation>Please enter your email or account number.</translation>
    </message>
    <message>
        <source>请输入您的登录密码！</source>
        <translation>Please enter your login password.</translation>
    </message>
    <message>
        <source>无法连接服务器，请稍后重试</source>
        <translation>Cannot connect to the server. Please try again later.</translation>
    </message>
</context>
<context>
    <name>KVLoginWindowController</name>
    <message>
        <source>凯沃操盘手</source>
        <translation>Kavo Trader</translation>
    </message>
    <message>
        <source>邮箱/账户号码</source>
        <translation>Email or account number</translation>
    </message>
    <message>
        <source>登录密码</source>
        <translation>Login password</translation>
    </message>
    <message>
        <source>记住登录密码</source>
        <translation>Remember password</translation>
    </message>
    <message>
        <source>忘记密码？</source>
        <translation>Forgot password?</translation>
    </message>
    <message>
        <source>登录</source>
        <translation>Log In</translation>
    </message>
    <message>
        <source>注册帐号</source>
        <translation>Register</translation>
    </message>
    <message>
        <source>正在登录...</source>
        <translation>Logging in...</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>KVMainWindowController</name>
    <message>
        <source>凯沃操盘手</source>
        <translation>Kavo Trader</translation>
    </message>
    <message>
        <source>演示券商</source>
        <translation>Demo Broker</translation>
    </message>
    <message>
        <source>演示券商：模拟成交，不涉及真实资金</source>
        <translation>Demo broker: simulated fills, no real money</translation>
    </message>
    <message>
        <source>工具栏</source>
        <translation>Toolbar</translation>
    </message>
    <message>
        <source>普通交易</source>
        <translation>Standard Order</translation>
    </message>
    <message>
        <source>条件交易</source>
        <translation>Conditional Order</translation>
    </message>
    <message>
        <source>竞价卖出</source>
        <translation>Auction Sell</translation>
    </message>
    <message>
        <source>条件管理</source>
        <translation>Conditional Orders</translation>
    </message>
    <message>
        <source>订单和成交记录</source>
        <translation>Orders and Trades</translation>
    </message>
    <message>
        <source>资金和持仓</source>
        <translation>Funds and Positions</translation>
    </message>
    <message>
        <source>今日交易统计</source>
        <translation>Today&apos;s Summary</translation>
    </message>
    <message>
        <source>账户统计</source>
        <translation>Account Statements</translation>
    </message>
    <message>
        <source>成交记录查询</source>
        <translation>Trade History</translation>
    </message>
    <message>
        <source>历史订单查询</source>
        <translation>Order History</translation>
    </message>
    <message>
        <source>自选股</source>
        <translation>Watchlist</translation>
    </message>
    <message>
        <source>小时钟</source>
        <translation>Clock</translation>
    </message>
    <message>
        <source>交易</source>
        <translation>Trade</translation>
    </message>
    <message>
        <source>统计</source>
        <translation>Reports</translation>
    </message>
    <message>
        <source>历史</source>
        <translation>History</translation>
    </message>
    <message>
        <source>解锁交易</source>
        <translation>Unlock Trading</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>锁定</source>
        <translation>Lock</translation>
    </message>
    <message>
        <source>注销</source>
        <translation>Log Out</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>系统通知</source>
        <translation>Notices</translation>
    </message>
    <message>
        <source>在线咨询</source>
        <translation>Online Support</translation>
    </message>
    <message>
        <source>软件更新...</source>
        <translation>Software Update...</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>开户</source>
        <translation>Open an Account</translation>
    </message>
    <message>
        <source>您的帐户被迫下线！</source>
        <translation>You Have Been Logged Out</translation>
    </message>
    <message>
        <source>您的账户还未开通！</source>
        <translation>Account Not Yet Opened</translation>
    </message>
    <message>
        <source>请点击&quot;确认&quot;填写并提交开户资料。</source>
        <translation>Click &quot;OK&quot; to fill in and submit your account application.</translation>
    </message>
    <message>
        <source>您的开户资料已提交，但账户还未开通，请等待工作人员处理</source>
        <translation>Your application has been submitted but your account is not open yet. Please wait while our staff process it.</translation>
    </message>
    <message>
        <source>锁定交易</source>
        <translation>Lock Trading</translation>
    </message>
    <message>
        <source>连接到服务器</source>
        <translation>Connected to server</translation>
    </message>
    <message>
        <source>正在连接服务器...</source>
        <translation>Connecting to server...</translation>
    </message>
    <message>
        <source>交易操作失败</source>
        <translation>Trade Failed</translation>
    </message>
    <message>
        <source>行情连接已断开，价格暂停更新</source>
        <translation>Market data connection lost; prices are paused</translation>
    </message>
    <message>
        <source>图表</source>
        <translation>Chart</translation>
    </message>
    <message>
        <source>恢复默认窗口布局</source>
        <translation>Restore Default Layout</translation>
    </message>
</context>
<context>
    <name>KVOrderActionDelegate</name>
    <message>
        <source>改单</source>
        <translation>Modify</translation>
    </message>
    <message>
        <source>失效</source>
        <translation>Disable</translation>
    </message>
    <message>
        <source>生效</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>撤单</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
</context>
<context>
    <name>KVOrderConfirmWindowController</name>
    <message>
        <source>下单确认</source>
        <translation>Confirm Order</translation>
    </message>
    <message>
        <source>不再提示</source>
        <translation>Don&apos;t ask again</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>方向：</source>
        <translation>Side: </translation>
    </message>
    <message>
        <source>代码：</source>
        <translation>Code: </translation>
    </message>
    <message>
        <source>价格：</source>
        <translation>Price: </translation>
    </message>
    <message>
        <source>数量：</source>
        <translation>Quantity: </translation>
    </message>
    <message>
        <source>总价：</source>
        <translation>Total: </translation>
    </message>
    <message>
        <source>卖出</source>
        <translation>Sell</translation>
    </message>
    <message>
        <source>买入</source>
        <translation>Buy</translation>
    </message>
</context>
<context>
    <name>KVOrderHistoryWindowController</name>
    <message>
        <source>成交记录查询</source>
        <translation>Trade History</translation>
    </message>
    <message>
        <source>历史订单查询</source>
        <translation>Order History</translation>
    </message>
    <message>
        <source>年</source>
        <translation>Year</translation>
    </message>
    <message>
        <source>月</source>
        <translation>Month</translation>
    </message>
    <message>
        <source>日</source>
        <translation>Day</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>成交笔数：</source>
        <translation>Trades: </translation>
    </message>
    <message>
        <source>成交额：</source>
        <translation>Turnover: </translation>
    </message>
    <message>
        <source>订单笔数：</source>
        <translation>Orders: </translation>
    </message>
</context>
<context>
    <name>KVOrderPasswordWindowController</name>
    <message>
        <source>解锁交易</source>
        <translation>Unlock Trading</translation>
    </message>
    <message>
        <source>请输入交易密码：</source>
        <translation>Enter your trading password:</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>忘记交易密码？</source>
        <translation>Forgot trading password?</translation>
    </message>
</context>
<context>
    <name>KVOrderWindowController</name>
    <message>
        <source>竞价卖出</source>
        <translation>Auction Sell</translation>
    </message>
    <message>
        <source>条件交易</source>
        <translation>Conditional Order</translation>
    </message>
    <message>
        <source>普通交易</source>
        <translation>Standard Order</translation>
    </message>
    <message>
        <source>代码</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>价格</source>
        <translation>Price</translation>
    </message>
    <message>
        <source>数量缩写</source>
        <translation>Qty</translation>
    </message>
    <message>
        <source>最大可买</source>
        <translation>Max Buy</translation>
    </message>
    <message>
        <source>最大可卖</source>
        <translation>Max Sell</translation>
    </message>
    <message>
        <source>9:00 - 9:20期间下单，无需输入价格</source>
        <translation>Orders placed 9:00-9:20 need no price</translation>
    </message>
    <message>
        <source>买入</source>
        <translation>Buy</translation>
    </message>
    <message>
        <source>卖出</source>
        <translation>Sell</translation>
    </message>
    <message>
        <source>市价≥触发价</source>
        <translation>Price ≥ trigger</translation>
    </message>
    <message>
        <source>市价≤触发价</source>
        <translation>Price ≤ trigger</translation>
    </message>
    <message>
        <source>触发条件：</source>
        <translation>Trigger when:</translation>
    </message>
    <message>
        <source>触发价：</source>
        <translation>Trigger price:</translation>
    </message>
    <message>
        <source>有效期至：</source>
        <translation>Valid until:</translation>
    </message>
    <message>
        <source>股票名称</source>
        <translation>Stock name</translation>
    </message>
    <message>
        <source>无匹配股票！</source>
        <translation>No matching stock!</translation>
    </message>
    <message>
        <source>暂无历史股票！</source>
        <translation>No recent stocks!</translation>
    </message>
    <message>
        <source>交易操作失败</source>
        <translation>Trade Failed</translation>
    </message>
    <message>
        <source>请选择要交易的股票</source>
        <translation>Please choose a stock to trade</translation>
    </message>
    <message>
        <source>请输入价格</source>
        <translation>Please enter a price</translation>
    </message>
    <message>
        <source>请输入数量</source>
        <translation>Please enter a quantity</translation>
    </message>
    <message>
        <source>请输入触发价格</source>
        <translation>Please enter a trigger price</translation>
    </message>
    <message>
        <source>请选择有效日期</source>
        <translation>Please choose a valid date</translation>
    </message>
</context>
<context>
    <name>KVOrdersTableModel</name>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>代码</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>方向</source>
        <translation>Side</translation>
    </message>
    <message>
        <source>价格</source>
        <translation>Price</translation>
    </message>
    <message>
        <source>数量</source>
        <translation>Quantity</translation>
    </message>
    <message>
        <source>成交数量</source>
        <translation>Filled Qty</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Action</translation>
    </message>
</context>
<context>
    <name>KVPasswordEditWindowController</name>
    <message>
        <source>设置交易密码</source>
        <translation>Set Trading Password</translation>
    </message>
    <message>
        <source>您的账户开通后尚未设置交易密码，为确保您的账户安全，请立即设置交易密码。</source>
        <translation>You have not set a trading password since your account was opened. To keep your account secure, please set one now.</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>新密码</source>
        <translation>New Password</translation>
    </message>
    <message>
        <source>确认密码</source>
        <translation>Confirm Password</translation>
    </message>
    <message>
        <source>6-30位字符，可包含字母、数字、符号</source>
        <translation>6-30 characters: letters, digits and symbols</translation>
    </message>
    <message>
        <source>您输入的交易密码过短，至少6位</source>
        <translation>Trading password too short: at least 6 characters</translation>
    </message>
    <message>
        <source>交易密码不能全为相同字符</source>
        <translation>Trading password cannot be all the same character</translation>
    </message>
    <message>
        <source>弱：试试数字、字母、符号混搭</source>
        <translation>Weak: try mixing digits, letters and symbols</translation>
    </message>
    <message>
        <source>中强：试试数字、字母、符号混搭</source>
        <translation>Medium: try mixing digits, letters and symbols</translation>
    </message>
    <message>
        <source>强：请牢记此交易密码</source>
        <translation>Strong: remember this trading password</translation>
    </message>
    <message>
        <source>请再次输入交易密码</source>
        <translation>Enter the trading password again</translation>
    </message>
    <message>
        <source>密码输入不一致</source>
        <translation>Passwords do not match</translation>
    </message>
</context>
<context>
    <name>KVPositionsTableModel</name>
    <message>
        <source>代码</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>昵称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>持仓数量</source>
        <translation>Holding</translation>
    </message>
    <message>
        <source>可卖数量</source>
        <translation>Sellable</translation>
    </message>
    <message>
        <source>现价</source>
        <translation>Last</translation>
    </message>
    <message>
        <source>涨跌</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>市值</source>
        <translation>Market Value</translation>
    </message>
    <message>
        <source>盈亏</source>
        <translation>P/L</translation>
    </message>
    <message>
        <source>今日盈亏</source>
        <translation>Today&apos;s P/L</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Action</translation>
    </message>
</context>
<context>
    <name>KVPrefAlertViewController</name>
    <message>
        <source>提交订单</source>
        <translation>Placing an order</translation>
    </message>
    <message>
        <source>超过股数限制的订单自动拆分</source>
        <translation>Splitting an order above the share limit</translation>
    </message>
    <message>
        <source>撤销订单</source>
        <translation>Cancelling an order</translation>
    </message>
    <message>
        <source>订单生效、失效</source>
        <translation>Enabling or disabling an order</translation>
    </message>
    <message>
        <source>全部撤单</source>
        <translation>Cancel All</translation>
    </message>
    <message>
        <source>全部生效、失效</source>
        <translation>Enabling or disabling all orders</translation>
    </message>
    <message>
        <source>退出软件</source>
        <translation>Quitting</translation>
    </message>
    <message>
        <source>请选择需要确认的操作：</source>
        <translation>Ask before:</translation>
    </message>
</context>
<context>
    <name>KVPrefPasswordViewController</name>
    <message>
        <source>修改密码：</source>
        <translation>Change password:</translation>
    </message>
    <message>
        <source>修改登录密码</source>
        <translation>Change Login Password</translation>
    </message>
    <message>
        <source>修改交易密码</source>
        <translation>Change Trading Password</translation>
    </message>
    <message>
        <source>为了确认您的账户安全，请点击链接进入凯沃证券网站修改密码。</source>
        <translation>For your account&apos;s security, passwords are changed on the Kavo Securities website. Click a link below to go there.</translation>
    </message>
    <message>
        <source>修改您登录帐号的登录密码。修改后将需要重新登录</source>
        <translation>Changes the password you log in with. You will need to log in again afterwards.</translation>
    </message>
    <message>
        <source>任何涉及到交易、资金的操作，都需要提供交易密码。修改后将需要重新输入交易密码。</source>
        <translation>Any operation involving trades or funds requires the trading password. After changing it, you will need to enter it again.</translation>
    </message>
</context>
<context>
    <name>KVPrefPrivacyViewController</name>
    <message>
        <source>启用</source>
        <translation>On</translation>
    </message>
    <message>
        <source>禁用</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>当超过</source>
        <translation>After</translation>
    </message>
    <message>
        <source>分钟</source>
        <translation>minutes</translation>
    </message>
    <message>
        <source>自动锁定设置：</source>
        <translation>Automatic lock:</translation>
    </message>
    <message>
        <source>如果在超时间内，键盘或鼠标无动作，就自动锁定软件。锁定后，再次输入登录密码即可解锁</source>
        <translation>The program locks itself after this time without keyboard or mouse activity. Enter your login password to unlock it.</translation>
    </message>
</context>
<context>
    <name>KVPrefQuantityViewController</name>
    <message>
        <source>数量一</source>
        <translation>Quantity 1</translation>
    </message>
    <message>
        <source>数量二</source>
        <translation>Quantity 2</translation>
    </message>
    <message>
        <source>数量三</source>
        <translation>Quantity 3</translation>
    </message>
    <message>
        <source>数量四</source>
        <translation>Quantity 4</translation>
    </message>
    <message>
        <source>数量五</source>
        <translation>Quantity 5</translation>
    </message>
    <message>
        <source>设置常用的交易数量：</source>
        <translation>Common order quantities:</translation>
    </message>
</context>
<context>
    <name>KVPrefRegularViewController</name>
    <message>
        <source>红涨 绿跌</source>
        <translation>Red up, green down</translation>
    </message>
    <message>
        <source>绿涨 红跌</source>
        <translation>Green up, red down</translation>
    </message>
    <message>
        <source>语言选择（需要重启软件）：</source>
        <translation>Language (applies after a restart):</translation>
    </message>
    <message>
        <source>涨跌颜色：</source>
        <translation>Price colours:</translation>
    </message>
    <message>
        <source> 秒</source>
        <translation> s</translation>
    </message>
    <message>
        <source>交易时段内价格停止更新多久后变灰：</source>
        <translation>Grey out a price during trading after no update for:</translation>
    </message>
</context>
<context>
    <name>KVPreferencesWindowController</name>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>常规</source>
        <translation>General</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Prompts</translation>
    </message>
    <message>
        <source>数量</source>
        <translation>Quantity</translation>
    </message>
    <message>
        <source>隐私</source>
        <translation>Privacy</translation>
    </message>
</context>
<context>
    <name>KVPriceAlertMonitor</name>
    <message>
        <source>%1 现价 %2，已升至提醒价 %3</source>
        <translation>%1 at %2, has risen to the alert price %3</translation>
    </message>
    <message>
        <source>%1 现价 %2，已跌至提醒价 %3</source>
        <translation>%1 at %2, has fallen to the alert price %3</translation>
    </message>
    <message>
        <source>%1 涨幅 %2%，已达提醒涨幅 %3%</source>
        <translation>%1 up %2%, reached the alert rise of %3%</translation>
    </message>
    <message>
        <source>%1 跌幅 %2%，已达提醒跌幅 %3%</source>
        <translation>%1 down %2%, reached the alert fall of %3%</translation>
    </message>
    <message>
        <source>价格提醒</source>
        <translation>Price Alert</translation>
    </message>
    <message>
        <source>已设价格提醒</source>
        <translation>Price alert set</translation>
    </message>
</context>
<context>
    <name>KVPriceAlertSheet</name>
    <message>
        <source>价格提醒</source>
        <translation>Price Alert</translation>
    </message>
    <message>
        <source>价格提醒：%1</source>
        <translation>Price alert: %1</translation>
    </message>
    <message>
        <source>现价 %1</source>
        <translation>Last %1</translation>
    </message>
    <message>
        <source>不提醒</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>最高价</source>
        <translation>High price</translation>
    </message>
    <message>
        <source>最低价</source>
        <translation>Low price</translation>
    </message>
    <message>
        <source>涨幅%</source>
        <translation>Rise %</translation>
    </message>
    <message>
        <source>跌幅%</source>
        <translation>Fall %</translation>
    </message>
    <message>
        <source>%1不是有效的数字</source>
        <translation>%1 is not a valid number</translation>
    </message>
    <message>
        <source>%1不能为负数</source>
        <translation>%1 cannot be negative</translation>
    </message>
    <message>
        <source>%1不能超过 1000%</source>
        <translation>%1 cannot exceed 1000%</translation>
    </message>
    <message>
        <source>涨幅</source>
        <translation>Rise</translation>
    </message>
    <message>
        <source>跌幅</source>
        <translation>Fall</translation>
    </message>
    <message>
        <source>最高价必须高于最低价</source>
        <translation>The high price must be above the low price</translation>
    </message>
    <message>
        <source>提醒未能保存</source>
        <translation>The alert could not be saved</translation>
    </message>
</context>
<context>
    <name>KVProfileWindowController</name>
    <message>
        <source>资金和持仓</source>
        <translation>Funds and Positions</translation>
    </message>
    <message>
        <source>卖出</source>
        <translation>Sell</translation>
    </message>
</context>
<context>
    <name>KVQuantityListModel</name>
    <message>
        <source>设置常用数量</source>
        <translation>Set common quantities</translation>
    </message>
</context>
<context>
    <name>KVQuoteFreshness</name>
    <message>
        <source>行情已%1秒未更新</source>
        <translation>No update for %1 s</translation>
    </message>
    <message>
        <source>行情已%1分%2秒未更新</source>
        <translation>No update for %1 min %2 s</translation>
    </message>
</context>
<context>
    <name>KVTodayTableModel</name>
    <message>
        <source>开盘现金结余</source>
        <translation>Opening Cash</translation>
    </message>
    <message>
        <source>开盘股票市值</source>
        <translation>Opening Stock Value</translation>
    </message>
    <message>
        <source>今日成交笔数</source>
        <translation>Trades Today</translation>
    </message>
    <message>
        <source>今日成交总额</source>
        <translation>Turnover Today</translation>
    </message>
    <message>
        <source>今日总盈亏</source>
        <translation>Today&apos;s Total P/L</translation>
    </message>
</context>
<context>
    <name>KVTodayWindowController</name>
    <message>
        <source>今日交易统计</source>
        <translation>Today&apos;s Summary</translation>
    </message>
</context>
<context>
    <name>KVTradesTableModel</name>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>代码</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>方向</source>
        <translation>Side</translation>
    </message>
    <message>
        <source>成交价格</source>
        <translation>Trade Price</translation>
    </message>
    <message>
        <source>成交数量</source>
        <translation>Filled Qty</translation>
    </message>
    <message>
        <source>成交金额</source>
        <translation>Amount</translation>
    </message>
</context>
<context>
    <name>KVTradesWindowController</name>
    <message>
        <source>订单和成交记录</source>
        <translation>Orders and Trades</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>待成交</source>
        <translation>Pending</translation>
    </message>
    <message>
        <source>已成交</source>
        <translation>Filled</translation>
    </message>
    <message>
        <source>全部撤单</source>
        <translation>Cancel All</translation>
    </message>
    <message>
        <source>全部生效</source>
        <translation>Enable All</translation>
    </message>
    <message>
        <source>全部失效</source>
        <translation>Disable All</translation>
    </message>
    <message>
        <source>请确认撤销该订单？</source>
        <translation>Cancel this order?</translation>
    </message>
    <message>
        <source>请确认失效该订单？</source>
        <translation>Disable this order?</translation>
    </message>
    <message>
        <source>请确认生效该订单？</source>
        <translation>Enable this order?</translation>
    </message>
    <message>
        <source>确定要全部撤单吗？</source>
        <translation>Cancel all orders?</translation>
    </message>
    <message>
        <source>确定要全部生效吗？</source>
        <translation>Enable all orders?</translation>
    </message>
    <message>
        <source>确定要全部失效吗？</source>
        <translation>Disable all orders?</translation>
    </message>
</context>
<context>
    <name>KVTriggerOrdersTableModel</name>
    <message>
        <source>代码</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>方向</source>
        <translation>Side</translation>
    </message>
    <message>
        <source>触发条件</source>
        <translation>Trigger</translation>
    </message>
    <message>
        <source>现价</source>
        <translation>Last</translation>
    </message>
    <message>
        <source>委托价</source>
        <translation>Order Price</translation>
    </message>
    <message>
        <source>数量</source>
        <translation>Quantity</translation>
    </message>
    <message>
        <source>有效期至</source>
        <translation>Valid Until</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Action</translation>
    </message>
</context>
<context>
    <name>KVTriggerOrdersWindowController</name>
    <message>
        <source>条件管理</source>
        <translation>Conditional Orders</translation>
    </message>
    <message>
        <source>修改</source>
        <translation>Modify</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
</context>
<context>
    <name>KVUpgradeWindowController</name>
    <message>
        <source>软件更新</source>
        <translation>Software Update</translation>
    </message>
    <message>
        <source>凯沃操盘手 %1</source>
        <translation>Kavo Trader %1</translation>
    </message>
    <message>
        <source>有新版本时，登录时会提示您下载安装。</source>
        <translation>When a new version is available, you will be asked to install it at login.</translation>
    </message>
    <message>
        <source>访问凯沃证券网站</source>
        <translation>Visit Kavo Securities Website</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>Localizable</name>
    <message>
        <source>等待触发</source>
        <translation>Awaiting trigger</translation>
    </message>
    <message>
        <source>触发成功</source>
        <translation>Triggered</translation>
    </message>
    <message>
        <source>触发失败</source>
        <translation>Trigger failed</translation>
    </message>
    <message>
        <source>已过期</source>
        <translation>Expired</translation>
    </message>
    <message>
        <source>已删除</source>
        <translation>Deleted</translation>
    </message>
    <message>
        <source>等待成交</source>
        <translation>Queued</translation>
    </message>
    <message>
        <source>部分成交</source>
        <translation>Partly filled</translation>
    </message>
    <message>
        <source>全部成交</source>
        <translation>Filled</translation>
    </message>
    <message>
        <source>已撤单</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>下单失败</source>
        <translation>Rejected</translation>
    </message>
    <message>
        <source>未知状态</source>
        <translation>Unknown status</translation>
    </message>
    <message>
        <source>卖出</source>
        <translation>Sell</translation>
    </message>
    <message>
        <source>买入</source>
        <translation>Buy</translation>
    </message>
    <message>
        <source>未开通</source>
        <translation>Not opened</translation>
    </message>
    <message>
        <source>禁止交易</source>
        <translation>Trading suspended</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>现金账户</source>
        <translation>Cash account</translation>
    </message>
    <message>
        <source>保证金账户</source>
        <translation>Margin account</translation>
    </message>
    <message>
        <source>认购</source>
        <translation>Call</translation>
    </message>
    <message>
        <source>认沽</source>
        <translation>Put</translation>
    </message>
    <message>
        <source>牛证</source>
        <translation>Bull</translation>
    </message>
    <message>
        <source>熊证</source>
        <translation>Bear</translation>
    </message>
    <message>
        <source>未知状态%i</source>
        <translation>Unknown status %i</translation>
    </message>
    <message>
        <source>您的帐户已在别处登录，如果这不是您本人的操作，您的登录密码有可能已经泄漏，建议您修改登录密码。</source>
        <translation>Your account has logged in elsewhere. If this was not you, your login password may have been exposed; please change it.</translation>
    </message>
    <message>
        <source>您的登录密码已修改，请重新登录。如果这不是您本人的操作，您的登录密码有可能已经泄漏，建议您修改登录密码。</source>
        <translation>Your login password has been changed; please log in again. If this was not you, your login password may have been exposed; please change it.</translation>
    </message>
    <message>
        <source>操作失败，错误码：%1</source>
        <translation>Operation failed, error code: %1</translation>
    </message>
    <message>
        <source>未知错误</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>PriceOption5</source>
        <translation>Ask 5</translation>
    </message>
    <message>
        <source>PriceOption4</source>
        <translation>Ask 4</translation>
    </message>
    <message>
        <source>PriceOption3</source>
        <translation>Ask 3</translation>
    </message>
    <message>
        <source>PriceOption2</source>
        <translation>Ask 2</translation>
    </message>
    <message>
        <source>PriceOption1</source>
        <translation>Ask 1</translation>
    </message>
    <message>
        <source>PriceOption-1</source>
        <translation>Bid 1</translation>
    </message>
    <message>
        <source>PriceOption-2</source>
        <translation>Bid 2</translation>
    </message>
    <message>
        <source>PriceOption-3</source>
        <translation>Bid 3</translation>
    </message>
    <message>
        <source>PriceOption-4</source>
        <translation>Bid 4</translation>
    </message>
    <message>
        <source>PriceOption-5</source>
        <translation>Bid 5</translation>
    </message>
    <message>
        <source>MarketStatus0</source>
        <translation>Closed</translation>
    </message>
    <message>
        <source>MarketStatus1</source>
        <translation>Pre-opening</translation>
    </message>
    <message>
        <source>MarketStatus2</source>
        <translation>Morning session</translation>
    </message>
    <message>
        <source>MarketStatus3</source>
        <translation>Lunch break</translation>
    </message>
    <message>
        <source>MarketStatus4</source>
        <translation>Afternoon session</translation>
    </message>
    <message>
        <source>MarketStatus5</source>
        <translation>Closing auction</translation>
    </message>
    <message>
        <source>MarketStatus6</source>
        <translation>Pre-opening (no cancel)</translation>
    </message>
    <message>
        <source>MarketStatus7</source>
        <translation>Pre-opening (matching)</translation>
    </message>
    <message>
        <source>ServerError1</source>
        <translation>Wrong password</translation>
    </message>
    <message>
        <source>ServerError7</source>
        <translation>The old password is wrong</translation>
    </message>
    <message>
        <source>ServerError8</source>
        <translation>The new password must differ from the old one</translation>
    </message>
    <message>
        <source>ServerError12</source>
        <translation>Wrong trading password</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>凯沃操盘手</source>
        <translation>Kavo Trader</translation>
    </message>
    <message>
        <source>无法启动演示券商</source>
        <translation>Cannot start the demo broker</translation>
    </message>
</context>
</TS>
