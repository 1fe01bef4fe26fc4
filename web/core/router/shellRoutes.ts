// The shell routes: path, name, title, page view (by component name) and the
// permission the page needs. Module pages come from the registry; their view
// is named here by key.

export interface ShellRouteDef {
  path: string
  name: string
  title: string
  /** Component name of the page (a file `web/<subsystem>/views/<view>.vue`). */
  view: string
  /** Properties of the page view on its frame twin. */
  frameProps?: Record<string, unknown>
  permission?: string
  anyPermissions?: string[]
  /** The path must also be among the user's menu codes. */
  menuCode?: boolean
}

const workbench = (path: string, name: string, title: string, type: string, permission: string): ShellRouteDef => ({
  path,
  name,
  title,
  view: 'WorkbenchView',
  frameProps: { type },
  permission,
})

export const workbenchRoutes: readonly ShellRouteDef[] = [
  workbench('/workbench', 'workbench', '员工工作台', 'employee', 'dashboard.view'),
  workbench('/workbench/store', 'workbench-store', '本店工作台', 'store', 'store.statistics.view'),
  workbench('/workbench/finance', 'workbench-finance', '财务工作台', 'finance', 'dashboard.view'),
  workbench('/workbench/admin', 'workbench-admin', '管理员工作台', 'admin', 'dashboard.view'),
]

export const customerRoutes: readonly ShellRouteDef[] = [
  { path: '/customers', name: 'customers', title: '客户列表', view: 'CustomerListView', permission: 'customer.view' },
  { path: '/customer-pool', name: 'customer-pool', title: '公海', view: 'CustomerPoolView', permission: 'customer_pool.view' },
]

/** Page view and permission of each registry entry, by page key. */
export const modulePageViews: Readonly<Record<string, Omit<ShellRouteDef, 'path' | 'name' | 'title'>>> = {
  messages: { view: 'MessageCenterView', permission: 'message.view' },
  'customer-leads': { view: 'IntentCustomerManagementView', permission: 'intent_customer.view' },
  'customer-coupons': { view: 'CouponManagementView', anyPermissions: ['coupon.view', 'gift.view', 'coupon_package.view'] },
  'marketing-activities': { view: 'MarketingActivityManagementView', permission: 'huixiao.view' },
  'premium-customers': { view: 'CustomerListView', permission: 'premium_customer.view' },
  'tour-products': { view: 'TourProductManagementView', permission: 'product.view' },
  'tour-departures': { view: 'TourDeparturePlanView', permission: 'tour_departure.view' },
  'tour-scattered-plans': { view: 'ScatteredTourPlanView', permission: 'scattered_tour_plan.view' },
  'tour-ground-agents': { view: 'GroundAgentManagementView', permission: 'ground_agent.view' },
  'goods-purchases': { view: 'GoodsCenterView', permission: 'goods.purchase.view', menuCode: true },
  'goods-products': { view: 'GoodsCenterView', permission: 'goods.view', menuCode: true },
  'goods-suppliers': { view: 'GoodsSupplierManagementView', permission: 'goods.supplier.view', menuCode: true },
  'goods-inventory': { view: 'GoodsCenterView', permission: 'goods.inventory.view', menuCode: true },
  'goods-stocktakes': { view: 'GoodsCenterView', permission: 'goods.inventory.adjust', menuCode: true },
  orders: { view: 'ModulePageView', permission: 'order.view' },
  'goods-orders': { view: 'GoodsOrdersView', permission: 'goods_order.view', menuCode: true },
  'finance-records': { view: 'FinanceCenterView', permission: 'finance.view' },
  'finance-payment-plans': { view: 'FinanceCenterView', permission: 'receivable_plan.view' },
  'finance-receiving-accounts': { view: 'ReceivingAccountManagementView', permission: 'finance.receiving_account.view' },
  'finance-wechat-merchant': { view: 'WechatMerchantOnboardingView', permission: 'payment.merchant.view' },
  'finance-payables': { view: 'FinanceCenterView', permission: 'finance.payable.view' },
  'finance-reconciliation': { view: 'FinanceCenterView', permission: 'finance.payable.view' },
  'finance-invoices': { view: 'FinanceCenterView', permission: 'invoice.view' },
  'finance-salaries': { view: 'FinanceCenterView', permission: 'salary.view' },
  'office-attendance': { view: 'AttendanceManagementView', permission: 'attendance.view' },
  'office-reports': { view: 'WorkReportManagementView', permission: 'work_report.view' },
  'office-approvals': { view: 'ApprovalManagementView', permission: 'approval.view' },
  'enterprise-employees': { view: 'EmployeeManagementView', permission: 'employee.view' },
  'enterprise-stores': { view: 'StoreManagementView', permission: 'store.view' },
  'enterprise-roles': { view: 'RoleManagementView', permission: 'role.view' },
  'enterprise-departments': { view: 'DepartmentManagementView', permission: 'department.view' },
  'enterprise-settings': { view: 'EnterpriseSettingsView', permission: 'settings.view' },
  'enterprise-tickets': { view: 'TicketManagementView', permission: 'ticket.view' },
  'enterprise-logs': { view: 'OperationLogView', permission: 'operation_log.view' },
}

/** The shell routes that are neither workbenches, customer lists nor registry entries. */
export const extraShellRoutes: readonly ShellRouteDef[] = [
  {
    path: '/finance/operating-report',
    name: 'finance-operating-report',
    title: '订单经营统计',
    view: 'OrderOperatingReportView',
    permission: 'finance.order_settlement.view',
  },
  { path: '/office/leave-quotas', name: 'office-leave-quotas', title: '请假配额', view: 'LeaveQuotaManagementView', permission: 'attendance.view' },
  {
    path: '/finance/payment-configurations',
    name: 'payment-configurations',
    title: '支付配置',
    view: 'PaymentConfigurationView',
    anyPermissions: ['payment.channel.view', 'payment.transaction.view', 'payment.callback.view'],
  },
]

export interface DialogKindDef {
  kind: string
  title: string
  view: string
  props?: Record<string, unknown>
}

const k = (kind: string, title: string, view: string, props?: Record<string, unknown>): DialogKindDef =>
  props ? { kind, title, view, props } : { kind, title, view }

/** One route `/desktop-dialog/<kind>` per secondary-window kind. */
export const dialogKinds: readonly DialogKindDef[] = [
  k('customer-detail', '客户详情', 'CustomerDetailWindowView'),
  k('customer-secondary', '客户操作', 'CustomerSecondaryWindowView'),
  k('activity-invitations', '添加邀约', 'ActivityInvitationWindowView'),
  k('activity-temporary-invitation', '临时邀约', 'ActivityTemporaryInvitationWindowView'),
  k('activity-invitation-edit', '修改计划参加时间', 'ActivityInvitationEditWindowView'),
  k('order-create', '创建订单', 'OrderCreateWindowView'),
  k('order-batch-create', '批量下单', 'OrderBatchCreateWindowView'),
  k('order-refund', '发起退款申请', 'OrderRefundWindowView'),
  k('order-payment-qr', '线上二维码收款', 'OrderOnlinePaymentWindowView'),
  k('settlement-revision', '创建结算修订', 'SettlementRevisionWindowView'),
  k('ground-agent-form', '供应商资料', 'GroundAgentFormWindowView'),
  k('goods-supplier-form', '商品供应商资料', 'GoodsSupplierFormWindowView'),
  k('ticket-detail', '工单详情', 'TicketDetailWindowView'),
  k('account-settings', '账号设置', 'AccountSettingsWindowView'),
  k('action', '操作弹窗', 'ActionDialogWindowView'),
  k('role-form', '角色权限', 'RoleFormWindowView'),
  k('tour-departure', '团期计划', 'TourDepartureWindowView'),
  k('tour-cost-claim', '成本报账', 'TourCostClaimWindowView'),
  k('scattered-tour-plan', '散客计划', 'ScatteredTourPlanWindowView'),
  k('employee-import', '导入员工', 'EmployeeImportWindowView'),
  k('goods', '商品进销存', 'GoodsDialogWindowView'),
  k('payment-integration', '支付接入配置', 'PaymentIntegrationWindowView'),
  k('payment-callback-url', '账户专属回调地址', 'PaymentCallbackURLWindowView'),
  k('intent-customer-form', '登记意向客户', 'IntentCustomerFormWindowView'),
  k('intent-customer-detail', '意向客户详情', 'IntentCustomerDetailWindowView'),
  k('intent-customer-order', '创建订单', 'IntentCustomerOrderWindowView'),
  k('module-detail', '业务详情', 'ModuleDetailWindowView'),
  k('office-approval', '审批管理', 'ApprovalWindowView'),
  k('attendance-settings', '考勤设置', 'AttendanceSettingsWindowView'),
  k('leave-quota', '请假配额', 'LeaveQuotaWindowView'),
  k('finance-detail', '财务详情', 'FinanceDialogWindowView', { mode: 'detail' }),
  k('finance-create', '新增收支明细', 'FinanceDialogWindowView', { mode: 'create' }),
  k('finance-action', '财务业务操作', 'FinanceDialogWindowView', { mode: 'action' }),
  k('finance-order-correction', '修正订单信息', 'FinanceDialogWindowView', { mode: 'order-correction' }),
  k('merchant-sensitive-access', '敏感资料二次确认', 'MerchantSensitiveAccessWindowView'),
  k('tour-product', '旅游线路', 'TourProductWindowView'),
  k('tour-departure-secondary', '团期资源编辑', 'TourDepartureSecondaryWindowView'),
  k('product-base-cost', '线路基础成本', 'ProductBaseCostWindowView'),
  k('scattered-tour-cost-claim', '散客成本报账', 'ScatteredTourCostClaimWindowView'),
  k('confirmation', '确认操作', 'DesktopConfirmationWindowView'),
]
