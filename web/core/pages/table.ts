// The page table: every page of the main window and every secondary-window
// kind, one row each. The routes, the sidebar menu, the page the shell shows,
// the route permissions and the module-page registry are all read from here;
// a subsystem adds a page by creating the view its row names.
//
// Rows stand in sidebar order: the menu lists the rows with a `menu` entry in
// this order, a group where its first entry stands.

export type MenuIcon =
  | 'workbench'
  | 'messages'
  | 'customers'
  | 'marketing'
  | 'tour'
  | 'goods'
  | 'orders'
  | 'finance'
  | 'office'
  | 'enterprise'
  | 'entry'

export interface MenuGroupDefinition {
  key: string
  label: string
  icon: MenuIcon
  /** The label for store managers, and then for everyone else, when it depends on who looks. */
  storeManagerLabel?: string
  othersLabel?: string
}

export const menuGroups = [
  { key: 'customers', label: '客户中心', icon: 'customers' },
  { key: 'marketing', label: '会销活动', icon: 'marketing' },
  { key: 'tour', label: '旅游业务', icon: 'tour' },
  { key: 'goods', label: '商品进销存', icon: 'goods' },
  { key: 'orders', label: '订单管理', icon: 'orders' },
  { key: 'finance', label: '财务中心', icon: 'finance' },
  { key: 'office', label: '办公管理', icon: 'office' },
  { key: 'enterprise', label: '企业管理', icon: 'enterprise', storeManagerLabel: '本店管理', othersLabel: '总部组织管理' },
] as const satisfies readonly MenuGroupDefinition[]

export type MenuGroupKey = (typeof menuGroups)[number]['key']

/** Where a page stands in the sidebar. */
export interface MenuPlacement {
  /** The group it is listed in; without one it is an entry of its own at the top. */
  group?: MenuGroupKey
  /** The entry's label when it differs from the page title. */
  label?: string
  /** Entries at the top carry their own icon. */
  icon?: MenuIcon
  storeManagerLabel?: string
}

interface PageRow {
  /** The route name; for a module page also its page key. */
  key: string
  /** The path inside the shell; its bare twin is `/frame` followed by it. */
  path: string
}

/** A page shown by the shell, and bare at its `/frame` twin. */
export interface PageDefinition extends PageRow {
  title: string
  /** Component name of the view, a file `web/<subsystem>/views/<view>.vue`. */
  view: string
  /** Section of a module page (`modulePages`); module pages' views get `pageKey` = the key. */
  section?: string
  /** Properties of the view when not the module page's `pageKey`. */
  props?: Readonly<Record<string, unknown>>
  /** The permission code the page needs ... */
  permission?: string
  /** ... or any one of these codes ... */
  anyPermissions?: readonly string[]
  /** ... and, with this flag, its path among the user's `menu_codes`. */
  menuCode?: true
  menu?: MenuPlacement
  /** The content area scrolls as a whole document; other pages scroll inside themselves. */
  documentScroll?: true
}

/** An old address that leads to another page (and its `/frame` twin to that page's twin). */
export interface MovedPageDefinition extends PageRow {
  movedTo: string
  /** A module page that kept its registry entry. */
  title?: string
  section?: string
}

/** A secondary-window kind: route `/desktop-dialog/<kind>`. */
export interface WindowKindDefinition {
  kind: string
  title: string
  view: string
  props?: Readonly<Record<string, unknown>>
}

export const pageTable: readonly (PageDefinition | MovedPageDefinition)[] = [
  // workbenches: the role decides which one a user may open
  { key: 'workbench', path: '/workbench', title: '员工工作台', view: 'WorkbenchView', props: { type: 'employee' }, permission: 'dashboard.view', menu: { label: '工作台', icon: 'workbench', storeManagerLabel: '本店工作台' } },
  { key: 'workbench-store', path: '/workbench/store', title: '本店工作台', view: 'WorkbenchView', props: { type: 'store' }, permission: 'store.statistics.view' },
  { key: 'workbench-finance', path: '/workbench/finance', title: '财务工作台', view: 'WorkbenchView', props: { type: 'finance' }, permission: 'dashboard.view' },
  { key: 'workbench-admin', path: '/workbench/admin', title: '管理员工作台', view: 'WorkbenchView', props: { type: 'admin' }, permission: 'dashboard.view' },

  { key: 'messages', path: '/messages', title: '消息通知', section: '系统中心', view: 'MessageCenterView', permission: 'message.view', menu: { icon: 'messages' } },

  { key: 'customers', path: '/customers', title: '客户列表', view: 'CustomerListView', permission: 'customer.view', menu: { group: 'customers' } },
  { key: 'customer-balance', path: '/customer-balance', movedTo: '/customers' },
  { key: 'customer-leads', path: '/customer-leads', title: '意向客户', section: '客户中心', view: 'IntentCustomerManagementView', permission: 'intent_customer.view', menu: { group: 'customers' } },
  { key: 'customer-pool', path: '/customer-pool', title: '公海', view: 'CustomerPoolView', permission: 'customer_pool.view', menu: { group: 'customers' } },
  { key: 'customer-coupons', path: '/customer-coupons', title: '礼品优惠券', section: '客户中心', view: 'CouponManagementView', anyPermissions: ['coupon.view', 'gift.view', 'coupon_package.view'], menu: { group: 'customers' } },

  { key: 'marketing-activities', path: '/marketing/activities', title: '活动列表', section: '会销活动', view: 'MarketingActivityManagementView', permission: 'huixiao.view', menu: { group: 'marketing' } },
  { key: 'premium-customers', path: '/marketing/premium-customers', title: '优品客户', section: '会销活动', view: 'CustomerListView', props: { premiumOnly: true }, permission: 'premium_customer.view', menu: { group: 'marketing' } },

  { key: 'tour-products', path: '/tour/products', title: '旅游线路', section: '旅游业务', view: 'TourProductManagementView', permission: 'product.view', menu: { group: 'tour' } },
  { key: 'tour-departures', path: '/tour/departures', title: '团期计划', section: '旅游业务', view: 'TourDeparturePlanView', permission: 'tour_departure.view', menu: { group: 'tour' } },
  { key: 'tour-scattered-plans', path: '/scattered-tour-plans', title: '散客计划', section: '旅游业务', view: 'ScatteredTourPlanView', permission: 'scattered_tour_plan.view', menu: { group: 'tour' } },
  { key: 'tour-ground-agents', path: '/ground-agents', title: '供应商管理', section: '旅游业务', view: 'GroundAgentManagementView', permission: 'ground_agent.view', menu: { group: 'tour' } },
  // the vehicles page became part of the ground agents
  { key: 'tour-resources', path: '/tour/resources', title: '地接车辆', section: '旅游业务', movedTo: '/ground-agents' },

  { key: 'goods-purchases', path: '/goods/purchases', title: '商品入库', section: '商品进销存', view: 'GoodsCenterView', permission: 'goods.purchase.view', menuCode: true, menu: { group: 'goods' } },
  { key: 'goods-products', path: '/goods/products', title: '商品管理', section: '商品板块', view: 'GoodsCenterView', permission: 'goods.view', menuCode: true, menu: { group: 'goods' } },
  { key: 'goods-suppliers', path: '/goods/suppliers', title: '商品供应商', section: '商品进销存', view: 'GoodsSupplierManagementView', permission: 'goods.supplier.view', menuCode: true, menu: { group: 'goods' } },
  { key: 'goods-inventory', path: '/goods/inventory', title: '库存台账', section: '商品进销存', view: 'GoodsCenterView', permission: 'goods.inventory.view', menuCode: true, menu: { group: 'goods' } },
  { key: 'goods-stocktakes', path: '/goods/stocktakes', title: '盘点调整', section: '商品进销存', view: 'GoodsCenterView', permission: 'goods.inventory.adjust', menuCode: true, menu: { group: 'goods' } },

  // the generic list page draws the tour orders
  { key: 'orders', path: '/orders', title: '旅游订单', section: '订单管理', view: 'ModulePageView', permission: 'order.view', menu: { group: 'orders' } },
  { key: 'goods-orders', path: '/goods/orders', title: '商品订单', section: '订单管理', view: 'GoodsOrdersView', permission: 'goods_order.view', menuCode: true, menu: { group: 'orders' } },

  { key: 'finance-records', path: '/finance/records', title: '收支明细', section: '财务中心', view: 'FinanceCenterView', permission: 'finance.view', menu: { group: 'finance' }, documentScroll: true },
  { key: 'finance-payment-plans', path: '/finance/payment-plans', title: '回款计划', section: '财务中心', view: 'FinanceCenterView', permission: 'receivable_plan.view', menu: { group: 'finance' }, documentScroll: true },
  { key: 'finance-receiving-accounts', path: '/finance/receiving-accounts', title: '收款账户', section: '财务中心', view: 'ReceivingAccountManagementView', permission: 'finance.receiving_account.view', menu: { group: 'finance' } },
  { key: 'payment-configurations', path: '/finance/payment-configurations', title: '支付配置', view: 'PaymentConfigurationView', anyPermissions: ['payment.channel.view', 'payment.transaction.view', 'payment.callback.view'], menu: { group: 'finance' }, documentScroll: true },
  { key: 'finance-wechat-merchant', path: '/finance/wechat-merchant', title: '微信商户进件', section: '财务中心', view: 'WechatMerchantOnboardingView', permission: 'payment.merchant.view', menu: { group: 'finance', label: '微信商户开通' }, documentScroll: true },
  { key: 'finance-payables', path: '/finance/payables', title: '应付管理', section: '财务中心', view: 'FinanceCenterView', permission: 'finance.payable.view', menu: { group: 'finance' }, documentScroll: true },
  { key: 'finance-reconciliation', path: '/finance/reconciliation', title: '对账中心', section: '财务中心', view: 'FinanceCenterView', permission: 'finance.payable.view', menu: { group: 'finance' }, documentScroll: true },
  { key: 'finance-invoices', path: '/finance/invoices', title: '发票管理', section: '财务中心', view: 'FinanceCenterView', permission: 'invoice.view', menu: { group: 'finance' }, documentScroll: true },
  { key: 'finance-salaries', path: '/finance/salaries', title: '薪资登记', section: '财务中心', view: 'FinanceCenterView', permission: 'salary.view', menu: { group: 'finance', label: '薪资管理' }, documentScroll: true },
  { key: 'finance-operating-report', path: '/finance/operating-report', title: '订单经营统计', view: 'OrderOperatingReportView', permission: 'finance.order_settlement.view', menu: { group: 'finance' }, documentScroll: true },

  { key: 'office-attendance', path: '/office/attendance', title: '考勤管理', section: '办公管理', view: 'AttendanceManagementView', permission: 'attendance.view', menu: { group: 'office' }, documentScroll: true },
  { key: 'office-leave-quotas', path: '/office/leave-quotas', title: '请假配额', view: 'LeaveQuotaManagementView', permission: 'attendance.view', menu: { group: 'office' }, documentScroll: true },
  { key: 'office-reports', path: '/office/reports', title: '工作报表', section: '办公管理', view: 'WorkReportManagementView', permission: 'work_report.view', menu: { group: 'office' }, documentScroll: true },
  { key: 'office-approvals', path: '/office/approvals', title: '审批管理', section: '办公管理', view: 'ApprovalManagementView', permission: 'approval.view', menu: { group: 'office' }, documentScroll: true },

  { key: 'enterprise-employees', path: '/enterprise/employees', title: '员工管理', section: '企业管理', view: 'EmployeeManagementView', permission: 'employee.view', menu: { group: 'enterprise', storeManagerLabel: '本店团队' }, documentScroll: true },
  { key: 'enterprise-stores', path: '/enterprise/stores', title: '门店管理', section: '企业管理', view: 'StoreManagementView', permission: 'store.view', menu: { group: 'enterprise', storeManagerLabel: '本店资料与经营' }, documentScroll: true },
  { key: 'enterprise-roles', path: '/enterprise/roles', title: '角色权限', section: '企业管理', view: 'RoleManagementView', permission: 'role.view', menu: { group: 'enterprise' }, documentScroll: true },
  { key: 'enterprise-departments', path: '/enterprise/departments', title: '部门管理', section: '企业管理', view: 'DepartmentManagementView', permission: 'department.view', menu: { group: 'enterprise' }, documentScroll: true },
  { key: 'enterprise-settings', path: '/enterprise/settings', title: '企业设置', section: '企业管理', view: 'EnterpriseSettingsView', permission: 'settings.view', menu: { group: 'enterprise' }, documentScroll: true },
  { key: 'enterprise-tickets', path: '/enterprise/tickets', title: '支持工单', section: '企业管理', view: 'TicketManagementView', permission: 'ticket.view', menu: { group: 'enterprise' }, documentScroll: true },
  { key: 'enterprise-logs', path: '/enterprise/logs', title: '操作日志', section: '企业管理', view: 'OperationLogView', permission: 'operation_log.view', menu: { group: 'enterprise' }, documentScroll: true },
]

const w = (kind: string, title: string, view: string, props?: Record<string, unknown>): WindowKindDefinition =>
  props ? { kind, title, view, props } : { kind, title, view }

/** The window kinds that show an order's detail panel (and ask for its settlement and collection). */
export const ORDER_DETAIL_WINDOWS = ['module-detail', 'customer-detail', 'tour-product', 'product-base-cost'] as const

export const windowKinds: readonly WindowKindDefinition[] = [
  w('customer-detail', '客户详情', 'CustomerDetailWindowView'),
  w('customer-secondary', '客户操作', 'CustomerSecondaryWindowView'),
  w('activity-invitations', '添加邀约', 'ActivityInvitationWindowView'),
  w('activity-temporary-invitation', '临时邀约', 'ActivityTemporaryInvitationWindowView'),
  w('activity-invitation-edit', '修改计划参加时间', 'ActivityInvitationEditWindowView'),
  w('order-create', '创建订单', 'OrderCreateWindowView'),
  w('order-batch-create', '批量下单', 'OrderBatchCreateWindowView'),
  w('order-refund', '发起退款申请', 'OrderRefundWindowView'),
  w('order-payment-qr', '线上二维码收款', 'OrderOnlinePaymentWindowView'),
  w('settlement-revision', '创建结算修订', 'SettlementRevisionWindowView'),
  w('ground-agent-form', '供应商资料', 'GroundAgentFormWindowView'),
  w('goods-supplier-form', '商品供应商资料', 'GoodsSupplierFormWindowView'),
  w('ticket-detail', '工单详情', 'TicketDetailWindowView'),
  w('account-settings', '账号设置', 'AccountSettingsWindowView'),
  w('action', '操作弹窗', 'ActionDialogWindowView'),
  w('role-form', '角色权限', 'RoleFormWindowView'),
  w('tour-departure', '团期计划', 'TourDepartureWindowView'),
  w('tour-cost-claim', '成本报账', 'TourCostClaimWindowView'),
  w('scattered-tour-plan', '散客计划', 'ScatteredTourPlanWindowView'),
  w('employee-import', '导入员工', 'EmployeeImportWindowView'),
  w('goods', '商品进销存', 'GoodsDialogWindowView'),
  w('payment-integration', '支付接入配置', 'PaymentIntegrationWindowView'),
  w('payment-callback-url', '账户专属回调地址', 'PaymentCallbackURLWindowView'),
  w('intent-customer-form', '登记意向客户', 'IntentCustomerFormWindowView'),
  w('intent-customer-detail', '意向客户详情', 'IntentCustomerDetailWindowView'),
  w('intent-customer-order', '创建订单', 'IntentCustomerOrderWindowView'),
  w('module-detail', '业务详情', 'ModuleDetailWindowView'),
  w('office-approval', '审批管理', 'ApprovalWindowView'),
  w('attendance-settings', '考勤设置', 'AttendanceSettingsWindowView'),
  w('leave-quota', '请假配额', 'LeaveQuotaWindowView'),
  w('finance-detail', '财务详情', 'FinanceDialogWindowView', { mode: 'detail' }),
  w('finance-create', '新增收支明细', 'FinanceDialogWindowView', { mode: 'create' }),
  w('finance-action', '财务业务操作', 'FinanceDialogWindowView', { mode: 'action' }),
  w('finance-order-correction', '修正订单信息', 'FinanceDialogWindowView', { mode: 'order-correction' }),
  w('merchant-sensitive-access', '敏感资料二次确认', 'MerchantSensitiveAccessWindowView'),
  w('tour-product', '旅游线路', 'TourProductWindowView'),
  w('tour-departure-secondary', '团期资源编辑', 'TourDepartureSecondaryWindowView'),
  w('product-base-cost', '线路基础成本', 'ProductBaseCostWindowView'),
  w('scattered-tour-cost-claim', '散客成本报账', 'ScatteredTourCostClaimWindowView'),
  w('confirmation', '确认操作', 'DesktopConfirmationWindowView'),
]
